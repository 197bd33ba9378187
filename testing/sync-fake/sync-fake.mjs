// A local stand-in for the operator's sync server: HTTPS on loopback under a test host name,
// with the certificate of the test authority (testing/tls/setup-test-ca.sh), so the program
// reaches it exactly as it reaches a real server.
//
// Plain ESM JavaScript with JSDoc types: it runs under Node 20 without a build step.
//
// Answers come from, in this order:
//   1. a scripted reply queued by a test for that action or route (`script`),
//   2. the registered handler of the action (`action`) or route (`route`),
//   3. otherwise 404.
// Every request is recorded with its path, headers, query and decoded form fields in order.
// Requests from the page's origin get CORS headers, and preflights are answered.
import { EventEmitter } from 'node:events';
import { createServer } from 'node:https';
import { gzipSync } from 'node:zlib';

import { serverCertificate, tlsDir } from '../servers/loopback-service.mjs';

export { tlsDir };

/** The base of the sync server's actions: controller and action follow it. */
export const BACKEND_BASE = '/capsules/syncmanager/backend/';
/** A test domain of the program's HTTP scope; the test authority signs every name under it. */
export const DEFAULT_HOST_NAME = 'sync.tamor-sync.test';
/** The origin of the program's pages, for the requests the webview makes itself. */
export const PAGE_ORIGIN = 'tamorlink://localhost';

/**
 * @typedef {object} RecordedRequest
 * @property {number} seq            arrival number, from 1 after each reset
 * @property {string} method
 * @property {string} path           without the query
 * @property {string | null} name    "controller/action" under the backend base, else the name of
 *                                   the route that matched, else null
 * @property {Record<string, string>} params  the ":name" segments of a matched route
 * @property {[string, string][]} query       query pairs in order, decoded
 * @property {[string, string][]} headers     header fields in arrival order, names in lower case
 * @property {[string, string][]} fields      form fields in order, decoded (form bodies only)
 * @property {Record<string, string>} form    the form fields by name (a repeated name: the last)
 * @property {string} body           the body as UTF-8 text, exactly as sent
 * @property {Buffer} rawBody
 * @property {boolean} preflight     a CORS preflight, answered by the fake itself
 * @property {(name: string) => string | undefined} header  a header's value, any case
 */

/**
 * What a script or a handler can answer with. A handler may also return any other value: that
 * is sent as the JSON body of a 200 reply.
 * @typedef {object} ReplyOptions
 * @property {number} [status]       default 200
 * @property {string} [statusText]   default the standard text; "" sends an empty one
 * @property {Record<string, string>} [headers]
 * @property {unknown} [json]        sent as JSON
 * @property {string | Uint8Array} [body]  sent as it is (raw bytes for a Uint8Array)
 * @property {number} [delayMs]      wait this long before answering
 * @property {boolean} [hang]        never answer (until the client gives up or the fake closes)
 * @property {boolean} [reset]       drop the connection without an answer
 * @property {number} [chunkSize]    send the body in chunks of this many bytes ...
 * @property {number} [pauseMs]      ... with this pause before each chunk after the first
 * @property {number} [bytesPerSecond]  send the body no faster than this (in chunks of 16 KiB unless given)
 * @property {number | null} [contentLength]  send this length instead of the body's (null: none)
 * @property {number} [resetAfter]   drop the connection after this many body bytes
 * @property {number} [stallAfter]   send this many body bytes, then nothing more (until the fake closes)
 * @property {boolean} [gzip]        send the body gzip-encoded ("content-encoding: gzip")
 */

/**
 * @callback Handler
 * @param {RecordedRequest} request
 * @param {SyncFake} fake
 * @returns {unknown | Promise<unknown>}
 */

const REPLY = Symbol('reply');

/**
 * Marks a handler's answer as a full reply (status, headers, body) instead of a JSON body.
 * @param {ReplyOptions} given
 */
export function reply(given) {
  return { [REPLY]: true, ...given };
}

/** The sync server's envelope for an accepted request. */
export const ok = (result) => ({ success: true, result });
/** The envelope of a refused request. */
export const refused = (backendError, code) => ({ success: false, backendError, ...(code ? { code } : {}) });

// Form bodies: "+" is a blank, percent escapes are UTF-8; a broken escape stays as it came.
function decodeComponent(text) {
  const spaced = text.replace(/\+/g, ' ');
  try {
    return decodeURIComponent(spaced);
  } catch {
    return spaced;
  }
}

/** @returns {[string, string][]} */
export function decodeForm(text) {
  if (text === '') return [];
  return text.split('&').filter(Boolean).map((pair) => {
    const at = pair.indexOf('=');
    return at < 0 ? [decodeComponent(pair), ''] : [decodeComponent(pair.slice(0, at)), decodeComponent(pair.slice(at + 1))];
  });
}

// "/a/:id/b" → a matcher giving {id}.
function routeMatcher(pattern) {
  if (pattern instanceof RegExp) return (path) => pattern.exec(path)?.groups ?? (pattern.test(path) ? {} : null);
  const names = [];
  const source = pattern
    .split('/')
    .map((segment) => {
      if (!segment.startsWith(':')) return segment.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      names.push(segment.slice(1));
      return '([^/]+)';
    })
    .join('/');
  const regex = new RegExp(`^${source}/?$`);
  return (path) => {
    const match = regex.exec(path);
    if (!match) return null;
    return Object.fromEntries(names.map((name, i) => [name, decodeComponent(match[i + 1])]));
  };
}

export class SyncFake extends EventEmitter {
  /** @type {Map<string, Handler>} */
  #actions = new Map();
  /** @type {{ name: string, method: string, match: (path: string) => Record<string, string> | null, handler: Handler }[]} */
  #routes = [];
  /** @type {Map<string, { given: ReplyOptions | Handler, left: number }[]>} */
  #scripts = new Map();
  /** @type {RecordedRequest[]} */
  #requests = [];
  #timers = new Set();
  /** @type {Map<string, number>} */
  #slow = new Map();
  #server;
  #origins;

  /**
   * @param {object} options
   * @param {import('node:https').Server} options.server
   * @param {string} options.hostName
   * @param {string[]} options.origins
   * @param {Record<string, unknown>} options.data
   */
  constructor({ server, hostName, origins, data }) {
    super();
    this.#server = server;
    this.#origins = new Set(origins);
    this.hostName = hostName;
    /** The data set the handlers answer from; handlers may change it. */
    this.data = data;
  }

  get port() {
    return /** @type {import('node:net').AddressInfo} */ (this.#server.address()).port;
  }

  /** What a user types as the server address at registration: the host name, with the port unless 443. */
  get serverHost() {
    return this.port === 443 ? this.hostName : `${this.hostName}:${this.port}`;
  }

  /** @param {string} path */
  url(path = '/') {
    return `https://${this.serverHost}${path}`;
  }

  /** The address of an action, "controller/action". */
  actionUrl(name) {
    return this.url(BACKEND_BASE + name);
  }

  /**
   * Answers an action under the backend base with a handler.
   * @param {string} name "controller/action"
   * @param {Handler} handler
   */
  action(name, handler) {
    if (!/^[A-Za-z0-9_-]+\/[A-Za-z0-9_-]+$/.test(name)) throw new Error(`not an action name: ${name}`);
    this.#actions.set(name, handler);
    return this;
  }

  /**
   * Answers requests outside the backend base (downloads, the login challenge, the almanac
   * manifests). The name, default the pattern, is what scripts and records use.
   * @param {string} method "GET", "POST", ... or "*"
   * @param {string | RegExp} pattern "/a/:id" or a regular expression with named groups
   * @param {Handler} handler
   * @param {string} [name]
   */
  route(method, pattern, handler, name = String(pattern)) {
    this.#routes.push({ name, method: method.toUpperCase(), match: routeMatcher(pattern), handler });
    return this;
  }

  /**
   * Queues a reply for an action or route that takes the place of its handler: for the next
   * request only, or for `times` requests (Infinity: until `reset`).
   * @param {string} name
   * @param {ReplyOptions | Handler} given
   * @param {{ times?: number }} [options]
   */
  script(name, given, { times = 1 } = {}) {
    const queue = this.#scripts.get(name) ?? [];
    queue.push({ given, left: times });
    this.#scripts.set(name, queue);
    return this;
  }

  /**
   * Makes an action or route take this long before its handler or script runs (0: at once), as a
   * busy server would: a client that sends twice meanwhile is seen doing so.
   * @param {string} name
   * @param {number} ms
   */
  slow(name, ms) {
    this.#slow.set(name, ms);
    return this;
  }

  /**
   * The recorded requests, oldest first; with a name, only those of that action or route.
   * Preflights are left out unless asked for.
   * @param {string} [name]
   * @param {{ preflights?: boolean }} [options]
   * @returns {RecordedRequest[]}
   */
  requests(name, { preflights = false } = {}) {
    return this.#requests.filter((r) => (name === undefined || r.name === name) && (preflights || !r.preflight));
  }

  /**
   * Resolves once `count` requests of that action or route have been recorded.
   * @param {string} name
   * @param {number} [count]
   * @returns {Promise<RecordedRequest[]>}
   */
  waitForRequests(name, count = 1) {
    return new Promise((resolve) => {
      const check = () => {
        const seen = this.requests(name);
        if (seen.length < count) return false;
        this.off('request', check);
        resolve(seen);
        return true;
      };
      if (!check()) this.on('request', check);
    });
  }

  /** Forgets the recorded requests and the queued scripts; handlers and data stay. */
  reset() {
    this.#requests = [];
    this.#scripts.clear();
  }

  async close() {
    for (const timer of this.#timers) clearTimeout(timer);
    this.#timers.clear();
    await new Promise((done) => {
      this.#server.close(() => done());
      this.#server.closeAllConnections();
    });
  }

  /** @param {import('node:http').IncomingMessage} req @param {import('node:http').ServerResponse} res */
  async handle(req, res) {
    const rawBody = await new Promise((done) => {
      const chunks = [];
      req.on('data', (chunk) => chunks.push(chunk));
      req.on('end', () => done(Buffer.concat(chunks)));
      req.on('error', () => done(Buffer.concat(chunks)));
    });
    const url = new URL(req.url ?? '/', 'https://fake.invalid');
    const headers = [];
    for (let i = 0; i < req.rawHeaders.length; i += 2) headers.push([req.rawHeaders[i].toLowerCase(), req.rawHeaders[i + 1]]);
    const header = (name) => headers.find(([key]) => key === name.toLowerCase())?.[1];
    const origin = header('origin');
    const corsHeaders =
      origin !== undefined && this.#origins.has(origin) ? { 'access-control-allow-origin': origin, vary: 'Origin' } : {};
    const preflight = req.method === 'OPTIONS' && header('access-control-request-method') !== undefined;

    const path = url.pathname;
    const { name, params, handler } = this.#resolve(req.method ?? 'GET', path);
    const isForm = (header('content-type') ?? '').toLowerCase().startsWith('application/x-www-form-urlencoded');
    const body = rawBody.toString('utf8');
    const fields = isForm ? decodeForm(body) : [];
    /** @type {RecordedRequest} */
    const request = {
      seq: this.#requests.length + 1,
      method: req.method ?? 'GET',
      path,
      name,
      params,
      query: [...url.searchParams],
      headers,
      fields,
      form: Object.fromEntries(fields),
      body,
      rawBody,
      preflight,
      header,
    };
    this.#requests.push(request);
    this.emit('request', request);

    if (preflight) {
      // A foreign origin gets no CORS headers: the browser then refuses the request.
      const allowed = Object.keys(corsHeaders).length === 0 ? {} : {
        ...corsHeaders,
        'access-control-allow-methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
        'access-control-allow-headers': header('access-control-request-headers') ?? '',
        'access-control-max-age': '600',
      };
      res.writeHead(204, allowed);
      res.end();
      return;
    }

    let answer;
    const slowMs = name === null ? 0 : (this.#slow.get(name) ?? 0);
    if (slowMs > 0) await this.#pause(slowMs);
    const scripted = name === null ? undefined : this.#takeScript(name);
    try {
      if (scripted !== undefined) answer = typeof scripted === 'function' ? await scripted(request, this) : reply(scripted);
      else if (handler) answer = await handler(request, this);
      else answer = reply({ status: 404, body: `no such action: ${path}\n` });
    } catch (error) {
      answer = reply({ status: 500, body: `the fake's handler failed: ${error?.stack ?? error}\n` });
    }
    await this.#send(res, answer, corsHeaders);
  }

  #resolve(method, path) {
    if (path.startsWith(BACKEND_BASE)) {
      const rest = path.slice(BACKEND_BASE.length).replace(/\/$/, '');
      if (/^[^/]+\/[^/]+$/.test(rest)) return { name: rest, params: {}, handler: this.#actions.get(rest) };
    }
    for (const route of this.#routes) {
      if (route.method !== '*' && route.method !== method && method !== 'OPTIONS') continue;
      const params = route.match(path);
      if (params) return { name: route.name, params, handler: route.handler };
    }
    return { name: null, params: {}, handler: undefined };
  }

  #takeScript(name) {
    const queue = this.#scripts.get(name);
    const next = queue?.[0];
    if (!next) return undefined;
    next.left -= 1;
    if (next.left <= 0) queue.shift();
    return next.given;
  }

  async #send(res, answer, corsHeaders) {
    /** @type {ReplyOptions} */
    const given = answer !== null && typeof answer === 'object' && answer[REPLY] ? answer : { json: answer };
    if (given.delayMs) await this.#pause(given.delayMs);
    if (given.hang) return; // the connection stays open without an answer
    if (given.reset) {
      res.socket?.destroy();
      return;
    }
    if (res.destroyed) return;
    let bytes;
    const headers = { ...corsHeaders, ...(given.headers ?? {}) };
    if (typeof given.body === 'string') {
      bytes = Buffer.from(given.body, 'utf8');
      if (!hasHeader(headers, 'content-type')) headers['content-type'] = 'text/plain; charset=utf-8';
    } else if (given.body !== undefined) {
      bytes = Buffer.from(given.body); // raw bytes, sent without a content type unless one is given
    } else if (given.json !== undefined) {
      bytes = Buffer.from(JSON.stringify(given.json), 'utf8');
      if (!hasHeader(headers, 'content-type')) headers['content-type'] = 'application/json; charset=utf-8';
    } else {
      bytes = Buffer.alloc(0);
    }
    if (given.gzip) {
      bytes = gzipSync(bytes);
      headers['content-encoding'] = 'gzip';
    }
    if (given.contentLength !== null) headers['content-length'] = String(given.contentLength ?? bytes.length);
    const status = given.status ?? 200;
    if (given.statusText !== undefined) res.writeHead(status, given.statusText, headers);
    else res.writeHead(status, headers);
    const streamed =
      given.chunkSize !== undefined || given.bytesPerSecond !== undefined || given.resetAfter !== undefined || given.stallAfter !== undefined;
    if (!streamed && given.contentLength === undefined) {
      res.end(bytes);
      return;
    }
    await this.#stream(res, bytes, given);
  }

  // A body in pieces, with pauses, breaking off where the reply says.
  async #stream(res, bytes, given) {
    const limit = Math.min(bytes.length, given.resetAfter ?? given.stallAfter ?? bytes.length);
    const size = Math.max(1, given.chunkSize ?? (given.bytesPerSecond ? 16 * 1024 : limit));
    const started = Date.now();
    for (let at = 0; at < limit && !res.destroyed; at += size) {
      if (at > 0 && given.pauseMs) await this.#pause(given.pauseMs);
      // The rate holds over the whole body: wait until the bytes sent so far are due.
      if (at > 0 && given.bytesPerSecond) {
        const due = started + (at / given.bytesPerSecond) * 1000 - Date.now();
        if (due > 0) await this.#pause(due);
      }
      const chunk = bytes.subarray(at, Math.min(limit, at + size));
      if (!res.write(chunk)) await new Promise((done) => res.once('drain', done).once('close', done));
    }
    if (given.resetAfter !== undefined) {
      // Let the bytes leave before the connection goes.
      await this.#pause(50);
      res.socket?.destroy();
    } else if (given.stallAfter === undefined) {
      res.end();
    }
  }

  #pause(ms) {
    return new Promise((done) => {
      const timer = setTimeout(() => {
        this.#timers.delete(timer);
        done();
      }, ms);
      this.#timers.add(timer);
    });
  }
}

const hasHeader = (headers, name) => Object.keys(headers).some((key) => key.toLowerCase() === name);

/**
 * Starts a fake on loopback.
 * @param {object} [options]
 * @param {number} [options.port]       0: any free port
 * @param {string} [options.address]    where it listens, default 127.0.0.1
 * @param {string} [options.hostName]   the name clients use; /etc/hosts points it at loopback
 * @param {string[]} [options.origins]  origins that get CORS headers
 * @param {Record<string, unknown>} [options.data]  the data set handlers answer from
 * @param {((fake: SyncFake) => void)[]} [options.actions]  installers of handlers
 * @param {string} [options.tls]        folder with server.crt and server.key
 * @returns {Promise<SyncFake>}
 */
export async function startSyncFake({
  port = 0,
  address = '127.0.0.1',
  hostName = DEFAULT_HOST_NAME,
  origins = [PAGE_ORIGIN],
  data = {},
  actions = [],
  tls = tlsDir,
} = {}) {
  const { key, cert } = serverCertificate(tls);
  /** @type {SyncFake} */
  let fake;
  const server = createServer({ key, cert }, (req, res) => {
    fake.handle(req, res).catch(() => res.destroy());
  });
  server.on('clientError', (_error, socket) => socket.destroy());
  fake = new SyncFake({ server, hostName, origins, data });
  for (const install of actions) install(fake);
  await new Promise((ok, fail) => server.once('error', fail).listen(port, address, ok));
  return fake;
}
