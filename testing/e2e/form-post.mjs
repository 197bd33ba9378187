// A form-encoded POST to the sync fake through Node's HTTPS client, trusting the test CA.
import { readFileSync } from 'node:fs';
import { request as httpsRequest } from 'node:https';
import { join } from 'node:path';

import { tlsDir } from '../sync-fake/sync-fake.mjs';

/** The whole reply: status, headers (lower-case names) and the body parsed as JSON. */
export function postReply(url, fields, headers = {}) {
  const body = new URLSearchParams(fields).toString();
  return new Promise((resolve, reject) => {
    const req = httpsRequest(
      url,
      { method: 'POST', headers: { 'content-type': 'application/x-www-form-urlencoded', ...headers }, ca: readFileSync(join(tlsDir, 'ca.crt')), agent: false },
      (res) => {
        const chunks = [];
        res.on('data', (chunk) => chunks.push(chunk));
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: JSON.parse(Buffer.concat(chunks).toString('utf8')) }));
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

/** The reply body parsed as JSON; `headers` are added to the content type. */
export async function post(url, fields, headers = {}) {
  return (await postReply(url, fields, headers)).body;
}
