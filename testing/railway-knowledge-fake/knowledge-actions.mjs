// The knowledge actions of the fake backend: lines and segments of the route-knowledge page with
// their changes, the knowledge map, stations and what follows a station, station and loco-type
// knowledge, and the route videos with their redirect. They answer from `backend.data`.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { ok, refused, reply } from '../sync-fake/sync-fake.mjs';
import { segmentKey } from './demo-knowledge.mjs';
import { installTrackedRideActions } from './tracked-ride-actions.mjs';

const DAY = 24 * 60 * 60 * 1000;
const here = dirname(fileURLToPath(import.meta.url));

/** Dates as the backend shows them. */
export const shownDate = (date) =>
  `${String(date.getDate()).padStart(2, '0')}.${String(date.getMonth() + 1).padStart(2, '0')}.${date.getFullYear()}`;

/** A "YYYY-MM-DD" day as local midnight, or null. */
const dayOf = (text) => {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text ?? '');
  return match ? new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])) : null;
};

/** The state a knowledge dated so has today. */
function knowledgeFrom(day) {
  const until = new Date(day.getTime() + 365 * DAY);
  const left = until.getTime() - Date.now();
  return { state: left < 0 ? 'expired' : left < 30 * DAY ? 'endangered' : 'valid', lastDriven: day, until };
}

const numbers = (text) => (text ?? '').split(',').filter(Boolean).map(Number);

function jsonField(text, member) {
  try {
    const value = JSON.parse(text)?.[member];
    return Array.isArray(value) ? value.map(Number) : null;
  } catch {
    return null;
  }
}

/**
 * @param {import('../sync-fake/sync-fake.mjs').SyncFake} fake
 * @param {import('./railway-knowledge-fake.mjs').RailwayKnowledgeFake} backend
 * @param {(name: string, rule: { area?: string, level?: string, fields?: string[] }, handler: Function) => void} knowledgeAction
 */
export function installKnowledgeActions(fake, backend, knowledgeAction) {
  // A fake installed into again keeps its earlier routes: they answer from the latest install.
  const current = () => fake.railwayKnowledge ?? backend;
  const data = () => current().data;
  const network = () => data().network;
  const stationById = (id) => network().stations.find((s) => s.id === id);
  const systemLine = (id) => network().systemLines.find((line) => line.id === id);
  const systemName = (line) => data().railwaySystems.find((s) => s.id === line?.railwaySystemId)?.name ?? '';
  const linesOf = (stationId) => network().systemLines.filter((line) => line.stations.includes(stationId));

  /** A station as the backend sends it, on every line it lies on. */
  const stationRecord = (id) => {
    const s = stationById(id);
    if (!s) return undefined;
    const lines = linesOf(id);
    return {
      ...s,
      type: 1,
      fenceRadius: 200,
      outerRadius: 600,
      railwaySystemName: systemName(lines[0]),
      railwayId: lines[0]?.id ?? null,
      trailKm: null,
      railwaySystemLine: lines.map(({ id: lineId, name }) => ({ id: lineId, name })),
      isLink: false,
      enhancedName: `${s.name} (${s.idCode})`,
    };
  };
  const displayName = (id) => {
    const s = stationById(id);
    return `${s.idCode} - ${s.name}`;
  };

  const segmentOf = (a, b) => data().segments.get(segmentKey(a, b));
  const knowledgeOf = (userId) => (data().segmentKnowledge[userId] ??= {});
  const videosOf = (a, b) => network().videos.filter((video) => segmentKey(video.from, video.to) === segmentKey(a, b)).map((video) => video.id);

  const segmentRows = (line, userId) =>
    line.stations.slice(1).map((to, i) => {
      const from = line.stations[i];
      const { segmentId } = segmentOf(from, to);
      const known = knowledgeOf(userId)[segmentId];
      return {
        segmentId,
        startStation: stationById(from).name,
        destination: stationById(to).name,
        lastDriven: known ? shownDate(known.lastDriven) : '',
        knowledgeUntil: known && known.state !== 'acquiring' ? shownDate(known.until) : '',
        knowledgeState: known?.state ?? 'none',
        externalVideoIds: videosOf(from, to),
      };
    });

  const lineInformation = (line, custom, userId) => {
    const rows = segmentRows(line, userId);
    const known = rows.map((row) => knowledgeOf(userId)[row.segmentId]).filter(Boolean);
    const dated = known.filter((k) => k.state !== 'acquiring');
    const percent = (count) => Math.round((100 * count) / rows.length);
    const latest = dated.reduce((max, k) => (!max || k.lastDriven > max ? k.lastDriven : max), null);
    const soonest = dated.reduce((min, k) => (!min || k.until < min ? k.until : min), null);
    return {
      lineId: line.id,
      lineName: line.name,
      start: stationById(line.stations[0]).name,
      destination: stationById(line.stations.at(-1)).name,
      lastDriven: latest ? shownDate(latest) : '',
      validUntil: soonest ? shownDate(soonest) : '',
      coverage: percent(known.length),
      validCoverage: percent(known.filter((k) => k.state === 'valid' || k.state === 'endangered').length),
      hasSoonExpiringKnowledge: known.some((k) => k.state === 'endangered'),
      customLine: custom,
      ...(custom ? { routeknowledgeLineId: line.id } : { railwaySystemLineId: line.id }),
    };
  };

  const groupLines = (groupId, custom) =>
    (network().groupLines[groupId] ?? [])
      .map((id) => (custom ? network().customLines : network().systemLines).find((line) => line.id === id))
      .filter(Boolean);
  const read = { area: 'railwayKnowledge', level: 'read' };

  for (const [action, custom] of [
    ['routeknowledge/getRouteKnowledgeLineInformationForGroup', true],
    ['routeknowledge/getRailwaySystemLineInformationForGroup', false],
  ]) {
    knowledgeAction(action, { ...read, fields: ['groupId'] }, (request, { userId }) =>
      ok(groupLines(Number(request.form.groupId), custom).map((line) => lineInformation(line, custom, userId))),
    );
  }
  for (const [action, custom] of [
    ['routeknowledge/getUserSegmentKnowledgeForRouteKnowledgeLine', true],
    ['routeknowledge/getUserSegmentKnowledgeForRailwaySystemLine', false],
  ]) {
    knowledgeAction(action, { ...read, fields: ['line', 'userId'] }, (request, { userId }) => {
      const line = (custom ? network().customLines : network().systemLines).find((l) => l.id === Number(request.form.line));
      return line ? ok(segmentRows(line, userId)) : refused(`Unknown line: ${request.form.line}`);
    });
  }

  knowledgeAction('syncrideknowledge/updateRouteKnowledge', { area: 'railwayKnowledge', level: 'write', fields: ['segmentIds', 'lastDrivenDate', 'user'] }, (request, { userId }) => {
    const day = dayOf(request.form.lastDrivenDate);
    if (!day) return refused(`Invalid date: ${request.form.lastDrivenDate}`);
    for (const id of numbers(request.form.segmentIds)) knowledgeOf(userId)[id] = knowledgeFrom(day);
    return ok('ok');
  });
  knowledgeAction('syncrideknowledge/deleteRouteKnowledge', { area: 'railwayKnowledge', level: 'create', fields: ['segmentIds', 'user'] }, (request, { userId }) => {
    for (const id of numbers(request.form.segmentIds)) delete knowledgeOf(userId)[id];
    return ok('ok');
  });

  knowledgeAction('routeknowledge/getRouteKnowledgeMapData', read, (_request, { userId }) => {
    const entries = [];
    for (const line of network().systemLines) {
      for (let i = 1; i < line.stations.length; i++) {
        const [a, b] = [stationById(line.stations[i - 1]), stationById(line.stations[i])];
        const known = knowledgeOf(userId)[segmentOf(a.id, b.id).segmentId];
        if (!known) continue;
        entries.push({
          coordinates: [
            [a.latitude, a.longitude],
            [b.latitude, b.longitude],
          ],
          validity: known.state,
          fromStationName: a.name,
          toStationName: b.name,
          railwaySystemName: systemName(line),
          railwaySystemLineName: line.name,
        });
      }
    }
    return ok(entries);
  });

  const general = { area: 'general', level: 'read' };
  knowledgeAction('railwaysystem/getAvailableStations', general, () => ok({ stations: network().stations.map((s) => stationRecord(s.id)) }));

  /** Neighbours on every line but the way back; towards each, the first junction with the stations before it. */
  knowledgeAction('railwaysystem/getNextStations', { ...general, fields: ['currentStationId'] }, (request) => {
    const current = Number(request.form.currentStationId);
    const previous = Number(request.form.previousStationId ?? 0);
    if (!stationById(current)) return refused(`Unknown station: ${request.form.currentStationId}`);
    const isJunction = (id) => linesOf(id).length > 1;
    const next = new Set();
    const junctions = [];
    for (const line of linesOf(current)) {
      const at = line.stations.indexOf(current);
      for (const step of [-1, 1]) {
        const neighbour = line.stations[at + step];
        if (neighbour === undefined || neighbour === previous) continue;
        next.add(neighbour);
        const between = [];
        for (let i = at + step; i >= 0 && i < line.stations.length; i += step) {
          const id = line.stations[i];
          if (isJunction(id)) {
            junctions.push({ junction: stationRecord(id), stationsBetween: between.map(stationRecord) });
            break;
          }
          between.push(id);
        }
      }
    }
    const offered = [...next].map((id) => {
      const neighbours = new Set(linesOf(id).flatMap((line) => {
        const at = line.stations.indexOf(id);
        return [line.stations[at - 1], line.stations[at + 1]].filter((n) => n !== undefined && n !== current);
      }));
      return { ...stationRecord(id), nextStations: [...neighbours].map(displayName) };
    });
    return ok({ nextStations: offered, junctions });
  });

  const stationArea = (level, fields) => ({ area: 'stationKnowledge', level, fields });
  const stationKnowledgeOf = (userId) => (data().stationKnowledge[userId] ??= {});
  knowledgeAction('stationknowledge/getCustomerStations', stationArea('read'), () =>
    ok(data().customerStations.map(({ station, canBeUpdated }) => ({ station: stationRecord(station), canBeUpdated }))),
  );
  knowledgeAction('stationknowledge/getUserStationKnowledge', stationArea('read'), (_request, { userId }) =>
    ok(
      Object.entries(stationKnowledgeOf(userId)).map(([id, known]) => ({
        station: stationRecord(Number(id)),
        knowledgeUntil: shownDate(known.until),
        lastActivity: shownDate(known.lastDriven),
        userId,
        state: known.state,
        railwaySystemName: stationRecord(Number(id)).railwaySystemName,
      })),
    ),
  );
  knowledgeAction('stationknowledge/addStationKnowledge', stationArea('write', ['data', 'lastDrivenAt', 'userId']), (request, { userId }) => {
    const ids = jsonField(request.form.data, 'stationIds');
    const day = dayOf(request.form.lastDrivenAt);
    if (!ids || !day) return refused('Invalid station knowledge');
    for (const id of ids) stationKnowledgeOf(userId)[id] = knowledgeFrom(day);
    return ok('ok');
  });
  knowledgeAction('stationknowledge/deleteUserStationKnowledge', stationArea('create', ['data', 'userId']), (request, { userId }) => {
    const ids = jsonField(request.form.data, 'stationIds');
    if (!ids) return refused('Invalid station knowledge');
    for (const id of ids) delete stationKnowledgeOf(userId)[id];
    return ok('ok');
  });

  const locoArea = (level, fields) => ({ area: 'locoTypeKnowledge', level, fields });
  const locoKnowledgeOf = (userId) => (data().locoTypeKnowledge[userId] ??= {});
  knowledgeAction('locotypeknowledge/getLocoTypes', locoArea('read'), () => ok(data().locoTypes));
  knowledgeAction('locotypeknowledge/getUserLocoTypeKnowledge', locoArea('read'), (_request, { userId }) =>
    ok(
      Object.entries(locoKnowledgeOf(userId)).map(([id, known]) => ({
        locomotionTypeId: Number(id),
        lastDrivenAt: shownDate(known.lastDriven),
        knowledgeUntil: shownDate(known.until),
        state: known.state,
      })),
    ),
  );
  knowledgeAction('locotypeknowledge/addUserLocoTypeKnowledge', locoArea('write', ['locoType', 'validity']), (request, { userId }) => {
    const day = dayOf(request.form.validity);
    const type = data().locoTypes.find((t) => t.id === Number(request.form.locoType));
    if (!day || !type) return refused('Invalid loco-type knowledge');
    locoKnowledgeOf(userId)[type.id] = knowledgeFrom(day);
    return ok('ok');
  });
  knowledgeAction('locotypeknowledge/deleteUserLocoTypeKnowledge', locoArea('create', ['data', 'userId']), (request, { userId }) => {
    const ids = jsonField(request.form.data, 'locoTypeIds');
    if (!ids) return refused('Invalid loco-type knowledge');
    for (const id of ids) delete locoKnowledgeOf(userId)[id];
    return ok('ok');
  });

  knowledgeAction('externalvideo/getVideoMetaData', { ...read, fields: ['videoIds'] }, (request) => {
    let ids;
    try {
      ids = JSON.parse(request.form.videoIds);
    } catch {
      return refused('Invalid video ids');
    }
    return ok(
      network()
        .videos.filter((video) => ids.includes(video.id))
        .map((video) => ({
          id: video.id,
          name: video.name,
          segmentMetaData: [
            { lineName: systemLine(video.line)?.name, infrastructureName: systemName(systemLine(video.line)), from: { name: stationById(video.from).name }, destination: { name: stationById(video.to).name } },
          ],
        })),
    );
  });

  /** Every station next to one on any line. */
  const neighbours = (id) =>
    new Set(linesOf(id).flatMap((line) => {
      const at = line.stations.indexOf(id);
      return [line.stations[at - 1], line.stations[at + 1]].filter((n) => n !== undefined);
    }));
  installTrackedRideActions(current, knowledgeAction, { data, stationRecord, neighbours, knowledgeFrom, dayOf });

  // The browser reaches these itself: the redirect wants a live railway-knowledge session.
  fake.route('GET', '/capsules/syncmanager/external-video-redirect', (request) => {
    const query = Object.fromEntries(request.query);
    if (!current().sessions.get(query.secret ?? '')?.valid) return reply({ status: 403, body: 'forbidden\n' });
    const video = network().videos.find((v) => v.id === query.videoId);
    if (!video) return reply({ status: 404, body: 'no such video\n' });
    return reply({ status: 302, headers: { location: `/capsules/syncmanager/external-video/${encodeURIComponent(video.id)}` } });
  }, 'external-video-redirect');
  fake.route('GET', '/capsules/syncmanager/external-video/:id', (request) => {
    const video = network().videos.find((v) => v.id === request.params.id);
    if (!video) return reply({ status: 404, body: 'no such video\n' });
    const title = video.name.replace(/[<>&"]/g, '');
    return reply({
      headers: { 'content-type': 'text/html; charset=utf-8' },
      body: `<!doctype html><html lang="de"><head><meta charset="utf-8"><title>${title}</title></head><body><h1>${title}</h1><video id="route-video" src="/capsules/syncmanager/external-video-file/demo.webm" controls autoplay muted loop width="640"></video></body></html>\n`,
    });
  }, 'external-video-page');
  fake.route('GET', '/capsules/syncmanager/external-video-file/demo.webm', () =>
    reply({ headers: { 'content-type': 'video/webm' }, body: readFileSync(join(here, 'demo-video.webm')) }),
  'external-video-file');
}

