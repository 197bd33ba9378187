// The map in the real program: tiles from the local tile service, the markers of a feature group,
// and nothing loaded from anywhere but the program's own scheme and that service. The map is
// shown on a route that exists only while WebDriver drives the program.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { request as httpsRequest } from 'node:https';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { PNG } from 'pngjs';

import { startHost, waitFor } from './harness.mjs';
import { seedAndReload, seededUser } from './seed.mjs';
import { RAILWAY_TILE_KEY, TILE_HOSTS, TILE_PORT, startTileService } from '../tile-service/tile-service.mjs';

const LIMIT = { timeout: 180_000 };
const testingDir = join(dirname(fileURLToPath(import.meta.url)), '..');
const tiles = join(testingDir, 'tile-service', 'tiles');
const ca = () => readFileSync(join(testingDir, '.state', 'tls', 'ca.crt'));

function get(path, { method = 'GET', host = TILE_HOSTS[0] } = {}) {
  return new Promise((resolve, reject) => {
    const req = httpsRequest({ host, port: TILE_PORT, path, method, ca: ca(), agent: false }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('the local tile service', LIMIT, () => {
  let service;
  before(async () => {
    service = await startTileService();
  });
  after(() => service?.close());

  const regionTile = readFileSync(join(tiles, '6', '33', '21.png'));
  const plainTile = readFileSync(join(tiles, 'plain.png'));
  for (const [path, method, status, body] of [
    ['/6/33/21.png', 'GET', 200, regionTile],
    ['/6/33/21.png?apikey=0123', 'GET', 200, regionTile],
    ['/2/3/0.png', 'GET', 200, plainTile],
    ['/0/0/0.png', 'GET', 200, plainTile],
    ['/2/4/0.png', 'GET', 404],
    ['/6/33/21.jpg', 'GET', 404],
    ['/../../.state/tls/server.key', 'GET', 404],
    ['/tiles/6/33/21.png', 'GET', 404],
    ['/6/33/21.png', 'POST', 404],
    [`/transport/6/33/21.png?apikey=${RAILWAY_TILE_KEY}`, 'GET', 200, regionTile],
    [`/transport-dark/2/3/0.png?apikey=${RAILWAY_TILE_KEY}`, 'GET', 200, plainTile],
    ['/transport/6/33/21.png', 'GET', 401],
    ['/transport-dark/6/33/21.png?apikey=0123', 'GET', 401],
  ]) {
    test(`${method} ${path} → ${status}${body === plainTile ? ' (plain tile)' : ''}`, async () => {
      const answer = await get(path, { method });
      assert.equal(answer.status, status);
      if (body) {
        assert.equal(answer.type, 'image/png');
        assert.ok(answer.body.equals(body));
      }
    });
  }

  test('records what it was asked, by host', async () => {
    const before = service.requests().length;
    await get('/5/16/10.png', { host: TILE_HOSTS[2] });
    assert.deepEqual(service.requests().slice(before), [
      { method: 'GET', host: `${TILE_HOSTS[2]}:${TILE_PORT}`, path: '/5/16/10.png', status: 200 },
    ]);
  });
});

/** What the map shows right now, measured in the page. */
function mapState(app) {
  return app.driver.executeScript(`
    const rectOf = (el) => { const r = el.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
    const map = document.querySelector('tamorlink-ui-components-map .map-element');
    const loaded = (img) => img.complete && img.naturalWidth > 0;
    return {
      path: location.pathname,
      ratio: devicePixelRatio,
      map: map ? rectOf(map) : null,
      tiles: [...document.querySelectorAll('img.leaflet-tile')].map((img) => ({ src: img.src, loaded: loaded(img) })),
      markers: [...document.querySelectorAll('img.leaflet-marker-icon')].map((img) => ({ title: img.title, loaded: loaded(img), at: rectOf(img) })),
      resources: performance.getEntriesByType('resource').map((entry) => entry.name),
    };`);
}

describe('the map in the program', LIMIT, () => {
  let app;
  let service;
  before(async () => {
    service = await startTileService();
    app = await startHost({ name: 'map' });
    await app.invoke('plugin:window|set_fullscreen', { label: 'main', value: false });
    await waitFor('the window to leave full screen', async () => {
      const inner = await app.invoke('plugin:window|inner_size', { label: 'main' });
      return inner.value?.width === 1400 && inner.value?.height === 900;
    });
    await seedAndReload(app, seededUser({ syncDevice: { lastSyncTime: '2026-03-01T08:00:00Z' } }), { path: '/automation/map' });
  });
  after(async () => {
    await app?.stop();
    await service?.close();
  });

  test('shows tiles of the tile service and the markers of its feature group', async () => {
    let last;
    const state = await waitFor(
      'tiles and markers',
      async () => {
        const s = (last = await mapState(app));
        return s.markers.length === 4 && s.markers.every((m) => m.loaded) && s.tiles.length > 0 && s.tiles.every((t) => t.loaded) ? s : false;
      },
      { alive: app.running },
    ).catch((error) => {
      error.message += `\n${JSON.stringify(last, null, 1)}`;
      throw error;
    });
    assert.equal(state.path, '/automation/map');
    assert.deepEqual(state.markers.map((m) => m.title).sort(), ['Berlin Hbf', 'Hamburg Hbf', 'Köln Hbf', 'München Hbf']);
    for (const { title, at } of state.markers) {
      assert.ok(at.left >= state.map.left && at.right <= state.map.right && at.top >= state.map.top && at.bottom <= state.map.bottom, `${title} inside the map`);
    }

    const tilePath = /^\/\d+\/\d+\/\d+\.png$/;
    const seen = service.requests();
    assert.ok(seen.length >= state.tiles.length, 'the service saw the tiles the map shows');
    for (const r of seen) {
      assert.ok(TILE_HOSTS.some((host) => r.host === `${host}:${TILE_PORT}`), r.host);
      assert.match(r.path, tilePath);
      assert.equal(r.status, 200);
    }

    // Only the own scheme and the tile service: no marker image, stylesheet or tile from elsewhere.
    const tileOrigins = TILE_HOSTS.map((host) => `https://${host}:${TILE_PORT}/`);
    const foreign = state.resources.filter((url) => !url.startsWith('tamorlink://localhost/') && !tileOrigins.some((o) => url.startsWith(o)));
    assert.deepEqual(foreign, []);
    assert.ok(state.resources.some((url) => tileOrigins.some((o) => url.startsWith(o))), 'tile loads are among the page resources');

    // Loaded tiles may still be fading or zooming in on a busy machine: look again until they show.
    const painted = async () => {
      const png = PNG.sync.read(await app.screenshot('map-1400x900.png'));
      const scale = png.width / 1400;
      const colours = new Map();
      let line = 0;
      for (let y = Math.ceil(state.map.top * scale); y < Math.floor(state.map.bottom * scale); y += 1) {
        for (let x = Math.ceil(state.map.left * scale); x < Math.floor(state.map.right * scale); x += 1) {
          const i = (y * png.width + x) * 4;
          const [r, g, b] = png.data.subarray(i, i + 3);
          colours.set((r << 16) | (g << 8) | b, (colours.get((r << 16) | (g << 8) | b) ?? 0) + 1);
          // The red line behind the markers.
          if (Math.abs(r - 0xcf) < 8 && Math.abs(g - 0x3c) < 8 && Math.abs(b - 0x4f) < 8) line += 1;
        }
      }
      const area = [...colours.values()].reduce((a, b) => a + b, 0);
      return { count: colours.size, commonest: Math.max(...colours.values()), area, line };
    };
    let seenPicture;
    await waitFor(
      'the map to show its tiles',
      async () => {
        const p = (seenPicture = await painted());
        return p.count >= 8 && p.commonest < p.area * 0.6 && p.line > 100;
      },
      { alive: app.running, limitMs: 20_000, stepMs: 250 },
    ).catch(() => {});
    const { count, commonest, area, line } = seenPicture;
    assert.ok(count >= 8, `${count} colours in the map area`);
    assert.ok(commonest < area * 0.6, 'no colour covers most of the map area');
    assert.ok(line > 100, `${line} pixels of the line`);
  });
});
