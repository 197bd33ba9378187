// Loopback HTTPS server for the HTTP tests, with the certificate made by
// testing/tls/setup-test-ca.sh (valid for every host under the test domains).
//
// As a program: node test-https-server.mjs [--port N] [--host ADDRESS] [--exit-with-stdin]
//   listens (port 0: any free one), prints the port on its own line, runs until killed (or,
//   with --exit-with-stdin, until its standard input closes).
// As a module: startTestServer({ port, host }) → { port, requests(), close() }.
//
// Routes:
//   /bytes/N[?chunked=1|gzip=1] 200, N bytes (byte i is i % 251), streamed; Content-Length unless
//                               chunked or gzip-encoded; with paceMs=M, 64 KiB every M ms
//   /short/N?claim=M            200 with Content-Length M, N bytes, then the connection is dropped
//   /status/CODE                that status, body "status CODE"
//   /redirect?to=URL[&code=C]   redirect (302 unless C) to URL, absolute or relative
//   /redirect-loop/N            redirect to /redirect-loop/N+1, for ever
//   /gzip, /deflate, /br        the text of compressibleText(), encoded
//   /trailers                   "abc" in chunks, then a trailer field
//   /stall[?after=N]            headers (and N bytes), then nothing, for ever
//   /set-cookie?name=&value=[&maxAge=S]   sets one cookie (a session cookie without maxAge)
//   /echo-cookie                the request's Cookie header as the body
//   /echo                       any method: JSON {method, url, headers: [[name, value]], body (base64)}
//   /__requests                 JSON [{method, host, url}] of every request but these two
//   /__reset                    forgets the recorded requests
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { brotliCompressSync, createGzip, deflateSync, gzipSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
export const tlsDir = resolve(here, '..', '.state', 'tls');

/** The text behind the compressed routes: "line 0\n" … "line 1999\n". */
export function compressibleText() {
  let text = '';
  for (let i = 0; i < 2000; i += 1) text += `line ${i}\n`;
  return text;
}

/** Byte i of a /bytes body. */
export const patternByte = (i) => i % 251;

function patternBlock(offset, length) {
  const block = Buffer.allocUnsafe(length);
  for (let i = 0; i < length; i += 1) block[i] = patternByte(offset + i);
  return block;
}

function streamBytes(res, total, gzip = false, paceMs = 0) {
  if (gzip) {
    const encoder = createGzip();
    encoder.pipe(res);
    streamBytes(encoder, total);
    return;
  }
  let sent = 0;
  const more = () => {
    while (sent < total) {
      const length = Math.min(64 * 1024, total - sent);
      const ok = res.write(patternBlock(sent, length));
      sent += length;
      if (paceMs > 0 && sent < total) {
        setTimeout(more, paceMs);
        return;
      }
      if (!ok) {
        res.once('drain', more);
        return;
      }
    }
    res.end();
  };
  more();
}

export function createHandler(recorded) {
  const encoded = {
    '/gzip': ['gzip', gzipSync(compressibleText())],
    '/deflate': ['deflate', deflateSync(compressibleText())],
    '/br': ['br', brotliCompressSync(compressibleText())],
  };
  return (req, res) => {
    const url = new URL(req.url, 'https://test.invalid');
    const path = url.pathname;
    if (path === '/__requests') {
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(JSON.stringify(recorded));
      return;
    }
    if (path === '/__reset') {
      recorded.length = 0;
      res.writeHead(204);
      res.end();
      return;
    }
    recorded.push({ method: req.method, host: req.headers.host ?? '', url: req.url });

    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => {
      const body = Buffer.concat(chunks);
      let match;
      if ((match = /^\/bytes\/(\d+)$/.exec(path))) {
        const total = Number(match[1]);
        const gzip = url.searchParams.get('gzip') === '1';
        const headers = { 'content-type': 'application/octet-stream' };
        if (gzip) headers['content-encoding'] = 'gzip';
        else if (url.searchParams.get('chunked') !== '1') headers['content-length'] = String(total);
        res.writeHead(200, headers);
        streamBytes(res, total, gzip, Number(url.searchParams.get('paceMs') ?? 0));
      } else if ((match = /^\/short\/(\d+)$/.exec(path))) {
        const sent = Number(match[1]);
        res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': url.searchParams.get('claim') ?? String(sent + 1) });
        res.write(patternBlock(0, sent), () => setTimeout(() => res.socket?.destroy(), 20));
      } else if ((match = /^\/status\/(\d{3})$/.exec(path))) {
        res.writeHead(Number(match[1]), { 'content-type': 'text/plain' });
        res.end(`status ${match[1]}`);
      } else if (path === '/redirect') {
        res.writeHead(Number(url.searchParams.get('code') ?? 302), { location: url.searchParams.get('to') ?? '/' });
        res.end('redirecting');
      } else if ((match = /^\/redirect-loop\/(\d+)$/.exec(path))) {
        res.writeHead(302, { location: `/redirect-loop/${Number(match[1]) + 1}` });
        res.end();
      } else if (encoded[path]) {
        const [encoding, data] = encoded[path];
        res.writeHead(200, { 'content-type': 'text/plain', 'content-encoding': encoding, 'content-length': data.length });
        res.end(data);
      } else if (path === '/trailers') {
        res.writeHead(200, { 'content-type': 'text/plain', trailer: 'x-check' });
        res.write('abc');
        res.addTrailers({ 'x-check': '1' });
        res.end();
      } else if (path === '/stall') {
        res.writeHead(200, { 'content-type': 'application/octet-stream' });
        const after = Number(url.searchParams.get('after') ?? 0);
        if (after > 0) res.write(patternBlock(0, after));
        else res.flushHeaders();
        // Never ends: the client has to give up by itself.
      } else if (path === '/set-cookie') {
        const name = url.searchParams.get('name') ?? 'c';
        const value = url.searchParams.get('value') ?? '';
        const maxAge = url.searchParams.get('maxAge');
        const cookie = `${name}=${value}; Path=/; Secure; HttpOnly${maxAge ? `; Max-Age=${maxAge}` : ''}`;
        res.writeHead(200, { 'set-cookie': cookie, 'content-type': 'text/plain' });
        res.end('cookie set');
      } else if (path === '/echo-cookie') {
        res.writeHead(200, { 'content-type': 'text/plain' });
        res.end(req.headers.cookie ?? '');
      } else if (path === '/echo') {
        const headers = [];
        for (let i = 0; i < req.rawHeaders.length; i += 2) {
          headers.push([req.rawHeaders[i].toLowerCase(), req.rawHeaders[i + 1]]);
        }
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end(JSON.stringify({ method: req.method, url: req.url, headers, body: body.toString('base64') }));
      } else {
        res.writeHead(404, { 'content-type': 'text/plain' });
        res.end('no such route');
      }
    });
  };
}

export async function startTestServer({ port = 0, host = '127.0.0.1', dir = tlsDir } = {}) {
  const recorded = [];
  const server = createServer(
    { key: readFileSync(join(dir, 'server.key')), cert: readFileSync(join(dir, 'server.crt')) },
    createHandler(recorded),
  );
  server.on('clientError', (_error, socket) => socket.destroy());
  await new Promise((ok, fail) => server.once('error', fail).listen(port, host, ok));
  return {
    port: server.address().port,
    requests: () => recorded.slice(),
    close: () =>
      new Promise((ok) => {
        server.close(() => ok());
        server.closeAllConnections();
      }),
  };
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const at = args.indexOf(name);
    return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
  };
  const server = await startTestServer({ port: Number(option('--port', '0')), host: option('--host', '127.0.0.1') });
  process.stdout.write(`${server.port}\n`);
  const end = () => server.close().then(() => process.exit(0));
  process.on('SIGTERM', end);
  process.on('SIGINT', end);
  // A test that started it may die without a word: with this flag, the server ends with its pipe.
  if (args.includes('--exit-with-stdin')) process.stdin.on('end', end).resume();
}
