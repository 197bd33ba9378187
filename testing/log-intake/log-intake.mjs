// Stands in for the remote log intake: HTTPS on loopback under the test domain, with the server
// certificate of the test authority. It takes the batches that the remote-logging library sends
// to its configured intake address (the library's proxy option: POST <address>?ddforward=...,
// one JSON record per line) and keeps them for tests.
//
// As a program: node log-intake.mjs   prints "ready", then one line per batch.
// As a module:  startLogIntake(options) → { port, url, batches(), records(), waitForRecords(), close() }.
import { EventEmitter } from 'node:events';
import { createServer } from 'node:https';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { endWithParent, serverCertificate, tlsDir } from '../servers/loopback-service.mjs';

/** What the Makefile's builds are configured with (Makefile REMOTE_LOG_INTAKE_URL). */
export const LOG_INTAKE_HOST = 'logs.tamorlink.test';
export const LOG_INTAKE_PORT = 8445;
export const LOG_INTAKE_PATH = '/intake';
const PAGE_ORIGIN = 'tamorlink://localhost';

/**
 * @param {object} [options]
 * @param {number} [options.port]  0: any free port
 * @param {string} [options.tls]   folder with server.crt and server.key
 */
export async function startLogIntake({ port = LOG_INTAKE_PORT, tls = tlsDir } = {}) {
  const events = new EventEmitter();
  const batches = [];
  const { key, cert } = serverCertificate(tls);
  const server = createServer({ key, cert }, async (req, res) => {
    const url = new URL(req.url, 'https://logs.invalid');
    const cors = req.headers.origin === PAGE_ORIGIN ? { 'Access-Control-Allow-Origin': PAGE_ORIGIN, Vary: 'Origin' } : {};
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { ...cors, 'Access-Control-Allow-Methods': 'POST', 'Access-Control-Allow-Headers': 'Content-Type' }).end();
      return;
    }
    if (req.method !== 'POST' || url.pathname !== LOG_INTAKE_PATH) {
      res.writeHead(404, cors).end();
      return;
    }
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const text = Buffer.concat(chunks).toString('utf8');
    const records = [];
    for (const line of text.split('\n')) {
      if (line.trim() === '') continue;
      try {
        records.push(JSON.parse(line));
      } catch {
        records.push({ unreadable: line });
      }
    }
    const batch = { at: Date.now(), forward: url.searchParams.get('ddforward') ?? '', records, text };
    batches.push(batch);
    events.emit('batch', batch);
    res.writeHead(202, { 'Content-Type': 'application/json', ...cors }).end('{}');
  });
  server.on('clientError', (_error, socket) => socket.destroy());
  await new Promise((ok, fail) => server.once('error', fail).listen(port, '127.0.0.1', ok));
  const records = () => batches.flatMap((batch) => batch.records);
  return {
    port: server.address().port,
    url: `https://${LOG_INTAKE_HOST}:${server.address().port}${LOG_INTAKE_PATH}`,
    /** Every batch so far: {at, forward, records, text}. */
    batches: () => batches.slice(),
    records,
    /** Resolves with all records once one satisfies the predicate. */
    waitForRecords: (predicate, timeoutMs = 60_000) =>
      new Promise((ok, fail) => {
        if (records().some(predicate)) return ok(records());
        const timer = setTimeout(() => {
          events.off('batch', check);
          fail(new Error('log intake: no such record arrived'));
        }, timeoutMs);
        function check() {
          if (!records().some(predicate)) return;
          clearTimeout(timer);
          events.off('batch', check);
          ok(records());
        }
        events.on('batch', check);
      }),
    on: (name, listener) => events.on(name, listener),
    close: () =>
      new Promise((ok) => {
        server.close(() => ok());
        server.closeAllConnections();
      }),
  };
}

async function main() {
  let intake;
  try {
    intake = await startLogIntake();
  } catch (error) {
    if (error.code === 'EADDRINUSE') throw new Error(`The log intake needs port ${LOG_INTAKE_PORT}, which another program holds.`);
    throw error;
  }
  process.stdout.write(`log intake on ${intake.url}\nready\n`);
  intake.on('batch', (batch) => process.stdout.write(`${new Date().toISOString()} batch of ${batch.records.length} records\n`));
  endWithParent(() => intake.close().then(() => process.exit(0)));
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  main().catch((error) => {
    process.stderr.write(`${error.message}\n`);
    process.exit(1);
  });
}
