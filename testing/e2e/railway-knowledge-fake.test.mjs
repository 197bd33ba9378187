// The railway-knowledge module of the sync fake through Node's HTTPS client: its login, the
// rights rule, missing fields, the exports and the hooks tests use.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { RIGHTS_FAILURE, installRailwayKnowledge } from '../railway-knowledge-fake/railway-knowledge-fake.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { readFileSync } from 'node:fs';
import { request as httpsRequest } from 'node:https';

import { tlsDir } from '../sync-fake/sync-fake.mjs';
import { post } from './form-post.mjs';

/** A GET the way a browser sends it, without following a redirect. */
const get = (url) =>
  new Promise((resolve, reject) => {
    const req = httpsRequest(url, { ca: readFileSync(join(tlsDir, 'ca.crt')), agent: false }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => resolve({ status: res.statusCode, location: res.headers.location, type: res.headers['content-type'], body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

describe("the fake's railway-knowledge backend", { timeout: 60_000 }, () => {
  let fake;
  let backend;
  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ data: {} });
  });
  after(() => fake?.close());
  beforeEach(() => {
    fake.reset();
    fake.data = demoData();
    fake.data.users[0].syncSecret = 'dana-secret';
    fake.data.users[1].syncSecret = 'emil-secret';
    fake.data.devices.push({ deviceIdCode: 'dev-1', syncSecret: 'dana-secret' }, { deviceIdCode: 'dev-2', syncSecret: 'emil-secret' });
    backend = installRailwayKnowledge(fake);
  });

  const call = (action, fields, sessionid) => post(fake.actionUrl(action), fields, sessionid === undefined ? {} : { sessionid });
  const login = async (syncSecret = 'dana-secret', deviceIdCode = 'dev-1') => (await call('syncrideknowledge/login', { deviceIdCode, syncSecret })).result;

  test('opens a session for a user credential on its own device only', async () => {
    const answers = [
      await call('syncrideknowledge/login', { deviceIdCode: 'dev-1', syncSecret: 'dana-secret' }),
      await call('syncrideknowledge/login', { deviceIdCode: 'dev-2', syncSecret: 'dana-secret' }),
      await call('syncrideknowledge/login', { deviceIdCode: 'dev-1', syncSecret: 'nobody' }),
      await call('syncrideknowledge/login', { deviceIdCode: 'dev-1' }),
    ];
    assert.match(answers[0].result, /^[0-9a-f]{32}$/);
    assert.deepEqual(answers.slice(1), [{ success: false }, { success: false }, { success: false, backendError: 'Missing field: syncSecret' }]);
  });

  test('answers the user record with its rights, and the networks and groups', async () => {
    const session = await login();
    const info = await call('railwayknowledge/getUserInformation', {}, session);
    assert.equal(info.result.id, 1001);
    assert.equal(info.result.fullName, 'Dana Demo');
    assert.deepEqual([info.result.userRights.railwayKnowledge, info.result.userRights.locoTypeKnowledge], ['create', 'write']);
    assert.equal((await call('railwaysystem/getAvailableRailwaySystems', {}, session)).result.length, 4);
    const groups = (await call('routeknowledgelinegroup/getLineGroups', {}, session)).result;
    assert.ok(groups.some((group) => group.customLine) && groups.some((group) => !group.customLine && group.railwaySystemId === undefined));
  });

  test('refuses with the rights sentence: no session, a lapsed one, a short right, another user', async () => {
    const dana = await login();
    const emil = await login('emil-secret', 'dev-2');
    backend.setRights(1002, { stationKnowledge: 'none' });
    const answers = [
      await call('railwayknowledge/getUserInformation', {}),
      await call('railwayknowledge/getUserInformation', {}, 'made-up'),
      await call('stationknowledge/exportToUserFileBox', { user: '1002' }, emil),
      await call('railwayknowledge/exportToUserFileBox', { user: '1002' }, dana),
      await call('railwayknowledge/exportToUserFileBox', { user: '0' }, dana),
    ];
    backend.invalidateSessions();
    answers.push(await call('railwayknowledge/getUserInformation', {}, dana));
    assert.deepEqual(answers, Array(6).fill({ success: false, backendError: RIGHTS_FAILURE }));
  });

  test('files exports, names a missing field, and refuses the next call as told', async () => {
    const session = await login();
    assert.deepEqual(await call('locotypeknowledge/exportToUserFileBox', { user: '1001' }, session), { success: true, result: 'ok' });
    assert.deepEqual(await call('stationknowledge/exportToUserFileBox', {}, session), { success: false, backendError: 'Missing field: user' });
    backend.failNext('railwayknowledge/exportToUserFileBox', 'sessionTimeout');
    assert.equal((await call('railwayknowledge/exportToUserFileBox', { user: '1001' }, session)).backendError, 'sessionTimeout');
    assert.equal((await call('railwayknowledge/exportToUserFileBox', { user: '1001' }, session)).success, true);
    assert.deepEqual(backend.exports, [{ kind: 'locotypeknowledge', userId: 1001 }, { kind: 'railwayknowledge', userId: 1001 }]);
  });

  test('lines of a group carry the user knowledge summary; an update and a delete show in the segments', async () => {
    const session = await login();
    const lines = (await call('routeknowledge/getRouteKnowledgeLineInformationForGroup', { groupId: '101' }, session)).result;
    assert.deepEqual(lines.map((line) => [line.lineId, line.customLine, line.routeknowledgeLineId]), [[601, true, 601], [602, true, 602], [604, true, 604]]);
    const bremen = (await call('routeknowledge/getRailwaySystemLineInformationForGroup', { groupId: '202' }, session)).result;
    assert.deepEqual(bremen.map((line) => [line.railwaySystemLineId, line.hasSoonExpiringKnowledge]), [[503, false], [504, false]]);
    assert.ok(lines.some((line) => line.hasSoonExpiringKnowledge));

    const segments = async () => (await call('routeknowledge/getUserSegmentKnowledgeForRouteKnowledgeLine', { line: '601', userId: '1001' }, session)).result;
    const before = await segments();
    assert.deepEqual([...new Set(before.map((s) => s.knowledgeState))].sort(), ['acquiring', 'endangered', 'expired', 'none', 'valid']);
    assert.deepEqual(before[0].externalVideoIds, ['v-kiel-bordesholm', 'v-kiel-bordesholm-night']);
    assert.equal(before[2].externalVideoIds.length, 1);
    const [first, second] = before;
    assert.deepEqual(await call('syncrideknowledge/updateRouteKnowledge', { segmentIds: `${second.segmentId},${first.segmentId}`, lastDrivenDate: '2026-03-01', user: '1001' }, session), { success: true, result: 'ok' });
    const updated = await segments();
    assert.deepEqual([updated[0].lastDriven, updated[1].lastDriven], ['01.03.2026', '01.03.2026']);
    assert.deepEqual(await call('syncrideknowledge/deleteRouteKnowledge', { segmentIds: `${first.segmentId}`, user: '1001' }, session), { success: true, result: 'ok' });
    assert.equal((await segments())[0].knowledgeState, 'none');
    const emil = await login('emil-secret', 'dev-2');
    assert.equal((await call('syncrideknowledge/deleteRouteKnowledge', { segmentIds: '1000', user: '1002' }, emil)).backendError, RIGHTS_FAILURE);
  });

  test('map data lies along the network, stations include the transfer point, and what follows a station', async () => {
    const session = await login();
    const map = (await call('routeknowledge/getRouteKnowledgeMapData', {}, session)).result;
    assert.ok(map.length > 5 && map.every((entry) => entry.coordinates.length === 2 && entry.coordinates.flat().every(Number.isFinite)));
    const stations = (await call('railwaysystem/getAvailableStations', {}, session)).result.stations;
    assert.equal(stations.length, 19);
    assert.ok(stations.some((station) => station.name.startsWith('StrUeb')));
    assert.deepEqual(stations.find((station) => station.id === 8).railwaySystemLine.map((line) => line.id), [501, 502, 503]);

    const next = async (fields) => (await call('railwaysystem/getNextStations', fields, session)).result;
    const fromWrist = await next({ currentStationId: '4', previousStationId: '3' });
    assert.deepEqual(fromWrist.nextStations.map((s) => s.id), [5]);
    assert.deepEqual(fromWrist.nextStations[0].nextStations, ['APB - Pinneberg']);
    assert.deepEqual(fromWrist.junctions.map((j) => [j.junction.id, j.stationsBetween.map((s) => s.id)]), [[8, [5, 6, 7]]]);
    const fromNeumuenster = await next({ currentStationId: '3' });
    assert.deepEqual(fromNeumuenster.nextStations.map((s) => s.id).sort((a, b) => a - b), [2, 4, 9]);
    assert.deepEqual(fromNeumuenster.junctions.map((j) => j.junction.id), [8, 8]);
  });

  test('station and loco-type knowledge: lists, add and delete', async () => {
    const session = await login();
    const customer = (await call('stationknowledge/getCustomerStations', {}, session)).result;
    assert.deepEqual(customer.map((c) => [c.station.id, c.canBeUpdated]), [[1, true], [3, true], [8, true], [18, false]]);
    const known = async () => (await call('stationknowledge/getUserStationKnowledge', {}, session)).result.map((k) => [k.station.id, k.state]);
    assert.deepEqual(await known(), [[1, 'valid'], [3, 'endangered'], [17, 'valid'], [18, 'expired']]);
    const today = new Date().toISOString().slice(0, 10);
    await call('stationknowledge/addStationKnowledge', { data: JSON.stringify({ stationIds: [3, 8] }), lastDrivenAt: today, userId: '1001' }, session);
    await call('stationknowledge/deleteUserStationKnowledge', { data: JSON.stringify({ stationIds: [17] }), userId: '1001' }, session);
    assert.deepEqual(await known(), [[1, 'valid'], [3, 'valid'], [8, 'valid'], [18, 'expired']]);

    const types = (await call('locotypeknowledge/getLocoTypes', {}, session)).result;
    assert.deepEqual(types.map((t) => t.active), [true, true, false, undefined, true]);
    await call('locotypeknowledge/addUserLocoTypeKnowledge', { locoType: '2', validity: today, userId: '1001' }, session);
    // Dana may write loco-type knowledge, not delete it.
    const refusedDelete = await call('locotypeknowledge/deleteUserLocoTypeKnowledge', { data: JSON.stringify({ locoTypeIds: [3] }), userId: '1001' }, session);
    assert.equal(refusedDelete.backendError, RIGHTS_FAILURE);
    const locoKnown = (await call('locotypeknowledge/getUserLocoTypeKnowledge', {}, session)).result;
    assert.deepEqual(locoKnown.map((k) => [k.locomotionTypeId, k.state]), [[1, 'valid'], [2, 'valid'], [3, 'expired'], [5, 'endangered']]);
  });

  test('videos: descriptions, and the redirect for a live session only', async () => {
    const session = await login();
    const meta = (await call('externalvideo/getVideoMetaData', { videoIds: JSON.stringify(['v-kiel-bordesholm', 'v-neumuenster-wrist']) }, session)).result;
    assert.deepEqual(meta.map((v) => [v.id, v.segmentMetaData[0].from.name, v.segmentMetaData[0].destination.name]), [
      ['v-kiel-bordesholm', 'Kiel Hbf', 'Bordesholm'],
      ['v-neumuenster-wrist', 'Neumünster', 'Wrist'],
    ]);
    const redirect = (videoId, secret) => get(fake.url(`/capsules/syncmanager/external-video-redirect?videoId=${videoId}&secret=${secret}`));
    assert.equal((await redirect('v-kiel-bordesholm', 'nope')).status, 403);
    assert.equal((await redirect('v-unknown', session)).status, 404);
    const moved = await redirect('v-kiel-bordesholm', session);
    assert.equal(moved.status, 302);
    const page = await get(fake.url(moved.location));
    assert.match(page.body.toString(), /<video id="route-video" src="([^"]+)"/);
    const video = await get(fake.url(/src="([^"]+)"/.exec(page.body.toString())[1]));
    assert.equal(video.type, 'video/webm');
    assert.ok(video.body.subarray(0, 4).equals(Buffer.from([0x1a, 0x45, 0xdf, 0xa3])));
  });

  test('tracked rides: stations with their successors, the junction walk, finish, revert and delete', async () => {
    const session = await login();
    const rides = async () => (await call('trackedride/getTrackedRides', {}, session)).result;
    const stations = async (id) => (await call('trackedride/getTrackedRideStations', { incompleteRide: id }, session)).result;
    assert.deepEqual((await rides()).map((r) => [r.id, r.failed, r.endStation?.idCode ?? null]), [[7001, false, 'AWT'], [7002, true, 'AH'], [7003, false, null]]);
    const first = (await stations(7003))[2];
    assert.equal(first.idCode, 'ANM');
    assert.equal('nextIsMissing' in first, false);
    assert.deepEqual(first.nextStations.map((s) => s.idCode).sort(), ['ABDH', 'ASEG', 'AWT']);

    const add = async (stationId, pos) => (await call('trackedride/addStation', { incompleteRide: 7003, stationId, lineId: 502, pos }, session)).result;
    assert.deepEqual(await add(9, 4), { gapClosed: false });
    assert.deepEqual(await add(10, 5), { gapClosed: true });
    assert.deepEqual((await stations(7003)).map((s) => s.idCode), ['AK', 'ABDH', 'ANM', 'ASEG', 'AOL', 'ABGH', 'AAHR', 'AH']);
    assert.equal((await call('trackedride/removeStation', { incompleteRide: 7003, pos: 5 }, session)).result, 'ok');
    assert.equal((await call('trackedride/finishTrackedRide', { incompleteRide: 7003 }, session)).result, 'rideIncomplete');
    assert.equal((await call('trackedride/revertTrackedRide', { incompleteRide: 7003 }, session)).result, 'ok');
    assert.equal((await stations(7003)).length, 6);

    const before = Object.keys(backend.data.segmentKnowledge[1001]).length;
    delete backend.data.segmentKnowledge[1001][backend.data.segments.get('3-4').segmentId];
    assert.equal((await call('trackedride/finishTrackedRide', { incompleteRide: 7001 }, session)).result, 'ok');
    assert.ok(backend.data.segmentKnowledge[1001][backend.data.segments.get('3-4').segmentId]);
    assert.ok(Object.keys(backend.data.segmentKnowledge[1001]).length >= before);
    assert.equal((await call('trackedride/deleteTrackedRide', { incompleteRide: 7002 }, session)).result, 'ok');
    assert.deepEqual((await rides()).map((r) => r.id), [7003]);
  });

  test('a route added by hand: its known segments become knowledge of that day, an unknown station refuses all', async () => {
    const session = await login();
    const add = async (rides) => call('syncrideknowledge/addRidesFromRailwayKnowledgeManager', { rides: JSON.stringify(rides) }, session);
    for (const key of ['1-2', '2-3']) delete backend.data.segmentKnowledge[1001][backend.data.segments.get(key).segmentId];
    const idCodes = [
      { fromStationId: 1, toStationId: 2, railwaySystemLineId: 501 },
      { fromStationId: 2, toStationId: 3, railwaySystemLineId: 501 },
    ];
    assert.deepEqual(await add({ createdOn: '2026-12-01', trainNumber: '00000', idCodes: [...idCodes, { fromStationId: 3, toStationId: 99 }] }), {
      success: false,
      backendError: 'Unknown station in rides',
    });
    assert.equal(backend.data.segmentKnowledge[1001][backend.data.segments.get('1-2').segmentId], undefined);
    assert.equal((await add({ createdOn: '2026-12-01', trainNumber: '00000', idCodes })).result, 'ok');
    for (const key of ['1-2', '2-3']) assert.equal(backend.data.segmentKnowledge[1001][backend.data.segments.get(key).segmentId].lastDriven.getDate(), 1);
    assert.deepEqual(backend.addedRoutes.map((route) => [route.userId, route.rides.idCodes.length]), [[1001, 2]]);
  });

  test('a slow login answers after its delay', async () => {
    backend.slowLogin(300);
    const started = Date.now();
    await login();
    assert.ok(Date.now() - started >= 300);
  });
});
