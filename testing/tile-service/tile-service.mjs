// A local raster tile service for the program's maps: HTTPS on loopback under the test domain,
// with the server certificate of the test authority (testing/tls/setup-test-ca.sh), answering
// "/{z}/{x}/{y}.png" the way the client's tile address template asks for it, and the railway
// styles "/transport/..." and "/transport-dark/..." for the API key only. Tiles of one region
// come from tiles/ (drawn by make-tiles.mjs); any other tile is plain.png.
//
// As a program: node tile-service.mjs [--port N]   prints "ready", then one line per request.
// As a module:  startTileService({ port }) → { port, requests(), close() }.
import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:https';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { endWithParent, serverCertificate, tlsDir } from '../servers/loopback-service.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const tilesDir = join(here, 'tiles');

/** Where the client's default tile address points: its port and the hosts of its subdomains. */
export const TILE_PORT = 8443;
export const TILE_HOSTS = ['a', 'b', 'c'].map((s) => `tile-${s}.tamorlink.test`);

const TILE_PATH = /^\/(\d{1,2})\/(\d{1,7})\/(\d{1,7})\.png$/;
const RAILWAY_STYLE = /^\/transport(?:-dark)?(\/.*)$/;
/** The API key the railway styles want: the client's test setting. */
export const RAILWAY_TILE_KEY = '7e3a0c5f9b2d4e6a8c1f3b5d7e9a0c2f';
const plainTile = readFileSync(join(tilesDir, 'plain.png'));

/** The PNG for a tile path, or null when the path names no tile of the world. */
async function tileFor(path) {
  const match = TILE_PATH.exec(path);
  if (!match) return null;
  const [z, x, y] = match.slice(1).map(Number);
  if (z > 22 || x >= 2 ** z || y >= 2 ** z) return null;
  try {
    return await readFile(join(tilesDir, String(z), String(x), `${y}.png`));
  } catch {
    return plainTile;
  }
}

/**
 * Starts the service on loopback.
 * @param {object} [options]
 * @param {number} [options.port]  0: any free port
 * @param {string} [options.tls]   folder with server.crt and server.key
 * @param {string} [options.apiKey] what `apikey` the railway styles accept
 */
export async function startTileService({ port = TILE_PORT, tls = tlsDir, apiKey = RAILWAY_TILE_KEY } = {}) {
  const { key, cert } = serverCertificate(tls);
  const seen = [];
  const listeners = [];
  const server = createServer({ key, cert }, async (req, res) => {
    const url = new URL(req.url, 'https://tile.invalid');
    const path = url.pathname;
    const railway = RAILWAY_STYLE.exec(path);
    const refused = railway !== null && url.searchParams.get('apikey') !== apiKey;
    const body = !refused && (req.method === 'GET' || req.method === 'HEAD') ? await tileFor(railway ? railway[1] : path) : null;
    const request = { method: req.method, host: req.headers.host ?? '', path, ...(url.search ? { query: url.search } : {}), status: refused ? 401 : body ? 200 : 404 };
    seen.push(request);
    for (const listener of listeners) listener(request);
    if (refused) {
      res.writeHead(401, { 'Content-Type': 'text/plain' }).end('wrong api key');
      return;
    }
    if (!body) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('no such tile');
      return;
    }
    res.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': body.length, 'Cache-Control': 'no-store' });
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  server.on('clientError', (_error, socket) => socket.destroy());
  await new Promise((ok, fail) => server.once('error', fail).listen(port, '127.0.0.1', ok));
  return {
    port: server.address().port,
    /** Every request so far, oldest first: {method, host, path, query (when there is one), status}. */
    requests: () => seen.slice(),
    onRequest: (listener) => listeners.push(listener),
    close: () =>
      new Promise((ok) => {
        server.close(() => ok());
        server.closeAllConnections();
      }),
  };
}

async function main(args) {
  const at = args.indexOf('--port');
  let service;
  try {
    service = await startTileService(at >= 0 ? { port: Number(args[at + 1]) } : {});
  } catch (error) {
    if (error.code === 'EADDRINUSE') throw new Error(`The tile service needs port ${TILE_PORT}, which another program holds.`);
    throw error;
  }
  process.stdout.write(`tile service on https://${TILE_HOSTS[0]}:${service.port}/\nready\n`);
  service.onRequest((r) => process.stdout.write(`${new Date().toISOString()} ${r.method} ${r.host}${r.path} ${r.status}\n`));
  endWithParent(() => service.close().then(() => process.exit(0)));
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  main(process.argv.slice(2)).catch((error) => {
    process.stderr.write(`${error.message}\n`);
    process.exit(1);
  });
}
