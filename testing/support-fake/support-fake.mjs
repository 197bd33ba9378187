// Stands in for the operator's support server: HTTPS on loopback under the test domain, with the
// server certificate of the test authority; the three REST calls of the client, the socket.io
// namespace on which it announces decisions and endings, server-side expiry of pending and
// approved requests, and a control interface (the methods below, and a small portal page) on
// which a test or a person approves, rejects or ends a request.
//
// As a program: node support-fake.mjs   prints the portal address and "ready", then one line per event.
// As a module:  startSupportFake(options) → see the returned object.
import { randomUUID } from 'node:crypto';
import { EventEmitter } from 'node:events';
import { createServer } from 'node:https';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { Server } from 'socket.io';

import { endWithParent, serverCertificate, tlsDir } from '../servers/loopback-service.mjs';
import { portalPage } from './portal-page.mjs';

/** What the Makefile's builds are configured with (Makefile SUPPORT_SERVER_URL and SUPPORT_CLIENT_TOKEN). */
export const SUPPORT_HOST = 'support.tamorlink.test';
export const SUPPORT_PORT = 8444;
export const SUPPORT_BASE_PATH = '/support';
export const SUPPORT_CLIENT_TOKEN = '5e1f0c7a9b3d42e8a6c1f0b9d2e4a7c3';
export const PAGE_ORIGIN = 'tamorlink://localhost';

const NAMESPACE = '/support-requests/client';
const HOUR = 60 * 60 * 1000;

/**
 * @param {object} [options]
 * @param {number} [options.port]            0: any free port
 * @param {string} [options.basePath]        "" or a path such as "/support" that every address starts with
 * @param {string} [options.token]           the client token the socket must present
 * @param {number} [options.pendingLimitMs]  a pending request ends (timeout) after this
 * @param {number} [options.approvedLimitMs] an approved request ends (timeout) after this
 * @param {string} [options.tls]             folder with server.crt and server.key
 */
export async function startSupportFake({
  port = SUPPORT_PORT,
  basePath = SUPPORT_BASE_PATH,
  token = SUPPORT_CLIENT_TOKEN,
  pendingLimitMs = HOUR,
  approvedLimitMs = HOUR / 2,
  tls = tlsDir,
} = {}) {
  const events = new EventEmitter();
  /** @type {Map<string, any>} by id */
  const requests = new Map();
  const timers = new Map();
  const seen = [];
  /** Scripted answers of the REST calls, by call name ("create", "active", "end"): each used once. */
  const scripts = new Map();
  const limits = { pendingLimitMs, approvedLimitMs };

  const { key, cert } = serverCertificate(tls);
  const server = createServer({ key, cert }, (req, res) => void handle(req, res));
  server.on('clientError', (_error, socket) => socket.destroy());
  const io = new Server(server, {
    path: `${basePath}/api/socket.io/client`,
    cors: { origin: PAGE_ORIGIN },
    serveClient: false,
  });
  const clients = io.of(NAMESPACE);
  clients.use((socket, next) => {
    const { deviceId, token: given } = socket.handshake.auth ?? {};
    if (given !== token) return next(new Error('unauthorized'));
    if (typeof deviceId !== 'string' || deviceId === '') return next(new Error('deviceId missing'));
    next();
  });
  clients.on('connection', (socket) => {
    const deviceId = socket.handshake.auth.deviceId;
    void socket.join(deviceId);
    events.emit('event', { type: 'connected', deviceId });
    socket.on('disconnect', () => events.emit('event', { type: 'disconnected', deviceId }));
  });

  const activeOf = (deviceId) =>
    [...requests.values()].find((r) => r.deviceId === deviceId && (r.status === 'pending' || r.status === 'approved')) ?? null;

  function announce(request, event) {
    clients.to(request.deviceId).emit(event, { ...request });
    events.emit('event', { type: event, request: { ...request } });
  }

  function expireAfter(request, ms) {
    clearTimeout(timers.get(request.id));
    timers.set(
      request.id,
      setTimeout(() => finish(request, 'timeout'), ms),
    );
  }

  function finish(request, endReason) {
    clearTimeout(timers.get(request.id));
    timers.delete(request.id);
    Object.assign(request, { status: 'ended', endReason, endedAt: new Date().toISOString() });
    announce(request, 'support-request.ended');
    return request;
  }

  function decide(request, status) {
    Object.assign(request, { status, decidedAt: new Date().toISOString() });
    clearTimeout(timers.get(request.id));
    if (status === 'approved') expireAfter(request, limits.approvedLimitMs);
    announce(request, 'support-request.decided');
    return request;
  }

  /** The open request of a device or by id, for the control calls. */
  function find(which) {
    const request = requests.get(which) ?? activeOf(which);
    if (!request) throw new Error(`no support request ${which}`);
    return request;
  }

  function control(action, which) {
    const request = find(which);
    if (action === 'approve' && request.status === 'pending') return decide(request, 'approved');
    if (action === 'reject' && request.status === 'pending') return decide(request, 'rejected');
    if (action === 'end' && (request.status === 'pending' || request.status === 'approved')) return finish(request, 'portal');
    throw new Error(`cannot ${action} a request that is ${request.status}`);
  }

  async function handle(req, res) {
    const url = new URL(req.url, 'https://support.invalid');
    const origin = req.headers.origin;
    const cors = origin === PAGE_ORIGIN ? { 'Access-Control-Allow-Origin': origin, Vary: 'Origin' } : {};
    const send = (status, body, type = 'application/json') =>
      res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store', ...cors }).end(type === 'application/json' ? JSON.stringify(body) : body);

    if (req.method === 'OPTIONS') {
      res
        .writeHead(204, { ...cors, 'Access-Control-Allow-Methods': 'GET, POST', 'Access-Control-Allow-Headers': 'Content-Type', 'Access-Control-Max-Age': '600' })
        .end();
      return;
    }
    const body = await readJson(req);
    const path = url.pathname;

    // The portal and its control calls, for a person trying the demo.
    if (req.method === 'GET' && path === `${basePath}/portal`) return send(200, portalPage(basePath), 'text/html; charset=utf-8');
    if (req.method === 'GET' && path === `${basePath}/__control/requests`) return send(200, [...requests.values()]);
    const controlled = /^\/__control\/requests\/([^/]+)\/(approve|reject|end)$/.exec(path.slice(basePath.length));
    if (req.method === 'POST' && path.startsWith(basePath) && controlled) {
      try {
        return send(200, control(controlled[2], decodeURIComponent(controlled[1])));
      } catch (error) {
        return send(409, { error: error.message });
      }
    }

    const route = restRoute(req.method, path, basePath);
    if (!route) return send(404, { error: 'not found' });
    const record = { call: route.call, method: req.method, path, query: Object.fromEntries(url.searchParams), body, origin };
    seen.push(record);
    events.emit('request', record);

    const script = scripts.get(route.call)?.shift();
    if (script?.hang) return; // never answered; the client gives up
    if (script) {
      res.writeHead(script.status ?? 200, { 'Content-Type': script.type ?? 'application/json', ...cors }).end(script.body ?? '');
      return;
    }

    if (route.call === 'create') {
      const deviceId = body?.deviceId;
      if (typeof deviceId !== 'string' || deviceId === '') return send(400, { error: 'deviceId missing' });
      const open = activeOf(deviceId);
      if (open) return send(200, open);
      const request = { id: randomUUID(), deviceId, status: 'pending', endReason: null, decidedAt: null, createdAt: new Date().toISOString() };
      requests.set(request.id, request);
      expireAfter(request, limits.pendingLimitMs);
      events.emit('event', { type: 'created', request: { ...request } });
      return send(200, request);
    }
    if (route.call === 'active') {
      const deviceId = url.searchParams.get('deviceId');
      if (!deviceId) return send(400, { error: 'deviceId missing' });
      return send(200, activeOf(deviceId));
    }
    const request = requests.get(route.id);
    if (!request || request.deviceId !== body?.deviceId) return send(404, { error: 'no such request' });
    if (request.status === 'pending' || request.status === 'approved') finish(request, 'client');
    return send(200, request);
  }

  await new Promise((ok, fail) => server.once('error', fail).listen(port, '127.0.0.1', ok));
  const actualPort = server.address().port;
  const origin = `https://${SUPPORT_HOST}:${actualPort}`;

  return {
    port: actualPort,
    /** The base address the client is built with for this fake. */
    baseUrl: `${origin}${basePath}`,
    portalUrl: `${origin}${basePath}/portal`,
    /** The REST calls so far: {call, method, path, query, body, origin}. */
    requests: (call) => seen.filter((r) => call === undefined || r.call === call),
    /** Every request the fake knows, oldest first. */
    supportRequests: () => [...requests.values()].map((r) => ({ ...r })),
    /** The device's pending or approved request, or null. */
    activeRequest: (deviceId) => {
      const request = activeOf(deviceId);
      return request && { ...request };
    },
    approve: (which) => ({ ...control('approve', which) }),
    reject: (which) => ({ ...control('reject', which) }),
    /** Ends the request as the portal does. */
    end: (which) => ({ ...control('end', which) }),
    /** The next answer of a call: {status, body, type} or {hang: true}. */
    script: (call, reply) => scripts.set(call, [...(scripts.get(call) ?? []), reply]),
    setLimits: (next) => Object.assign(limits, next),
    /** Device ids of the sockets connected now. */
    connectedDevices: async () => (await clients.fetchSockets()).map((s) => s.handshake.auth.deviceId),
    /** Drops every socket; clients reconnect by themselves. */
    dropSockets: () => clients.disconnectSockets(true),
    on: (name, listener) => events.on(name, listener),
    waitFor: (predicate, timeoutMs = 15_000) => waitFor(events, predicate, timeoutMs),
    close: async () => {
      for (const timer of timers.values()) clearTimeout(timer);
      await io.close();
      server.closeAllConnections();
    },
  };
}

/** {call, id} for the three REST calls under the base path, or null. */
function restRoute(method, path, basePath) {
  if (!path.startsWith(`${basePath}/api/support-requests`)) return null;
  const rest = path.slice(`${basePath}/api/support-requests`.length);
  if (method === 'POST' && rest === '') return { call: 'create' };
  if (method === 'GET' && rest === '/active') return { call: 'active' };
  const end = /^\/([^/]+)\/end$/.exec(rest);
  if (method === 'POST' && end) return { call: 'end', id: decodeURIComponent(end[1]) };
  return null;
}

async function readJson(req) {
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  if (chunks.length === 0) return undefined;
  try {
    return JSON.parse(Buffer.concat(chunks).toString('utf8'));
  } catch {
    return undefined;
  }
}

/** Resolves with the first event or request for which the predicate holds. */
function waitFor(events, predicate, timeoutMs) {
  return new Promise((ok, fail) => {
    const timer = setTimeout(() => {
      events.off('event', check);
      events.off('request', check);
      fail(new Error('support fake: waited in vain'));
    }, timeoutMs);
    function check(item) {
      if (!predicate(item)) return;
      clearTimeout(timer);
      events.off('event', check);
      events.off('request', check);
      ok(item);
    }
    events.on('event', check);
    events.on('request', check);
  });
}

async function main() {
  let fake;
  try {
    fake = await startSupportFake();
  } catch (error) {
    if (error.code === 'EADDRINUSE') throw new Error(`The support service needs port ${SUPPORT_PORT}, which another program holds.`);
    throw error;
  }
  process.stdout.write(`support portal: ${fake.portalUrl}\nready\n`);
  fake.on('event', (event) => {
    const request = event.request;
    const what = request ? `${request.id} ${request.status}${request.endReason ? ` (${request.endReason})` : ''}` : event.deviceId;
    process.stdout.write(`${new Date().toISOString()} ${event.type} ${what}\n`);
  });
  endWithParent(() => fake.close().then(() => process.exit(0)));
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  main().catch((error) => {
    process.stderr.write(`${error.message}\n`);
    process.exit(1);
  });
}
