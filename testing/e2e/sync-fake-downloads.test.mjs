// The fake's manifests and downloads by themselves, through Node's HTTPS client: who may fetch
// them, what a manifest keeps, and the reply modes a download can be given.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { request as httpsRequest } from 'node:https';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { gunzipSync } from 'node:zlib';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { demoDocuments, sha256 } from '../sync-fake/documents.mjs';
import { PAGE_ORIGIN, startSyncFake, tlsDir } from '../sync-fake/sync-fake.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

/** One GET; resolves with what came back, the bytes so far and how it ended. */
function get(url, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = httpsRequest(url, { method, headers, ca: readFileSync(join(tlsDir, 'ca.crt')), agent: false }, (res) => {
      const chunks = [];
      const done = (ended) => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks), ended, chunks: chunks.length });
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => done(true));
      res.on('aborted', () => done(false));
      res.on('error', () => done(false));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('the fake’s documents', { timeout: 60_000 }, () => {
  let fake;
  before(async () => {
    await promisify(execFile)(setupScript);
    const data = { ...demoData(), ...(await demoDocuments(new Date(2024, 2, 5))) };
    data.devices = [{ deviceId: 1, deviceIdCode: 'D1', syncSecret: 'dev-secret' }];
    data.users[0].syncSecret = 'dev-secret';
    fake = await startSyncFake({ data, actions: allActions });
  });
  after(() => fake?.close());
  beforeEach(() => {
    fake.reset();
    delete fake.data.downloadMode;
  });

  const manifestUrl = (id) => fake.url(`/capsules/syncmanager/backend/api/v1.0/almanac/download/${id}`);
  const downloadUrl = (uuid, { action = 'downloadFile', code = 'D1', secret = 'dev-secret' } = {}) =>
    `${fake.actionUrl(`clientsync/${action}`)}?syncDeviceIdCode=${code}&syncSecret=${secret}&uuid=${uuid}`;

  for (const { name, headers, id, status } of [
    { name: 'the user’s secret', headers: { authorization: 'Bearer dev-secret' }, id: 'alm-everyone', status: 200 },
    { name: 'another secret', headers: { authorization: 'Bearer nope' }, id: 'alm-everyone', status: 401 },
    { name: 'no authorization', headers: {}, id: 'alm-everyone', status: 401 },
    { name: 'an unknown almanac', headers: { authorization: 'Bearer dev-secret' }, id: 'alm-none', status: 404 },
  ]) {
    test(`a manifest request with ${name} gets ${status}`, async () => {
      const answer = await get(manifestUrl(id), { ...headers, origin: PAGE_ORIGIN });
      assert.equal(answer.status, status);
      assert.equal(answer.headers['access-control-allow-origin'], PAGE_ORIGIN);
      if (status === 200) {
        const manifest = JSON.parse(answer.body.toString('utf8'));
        assert.deepEqual(Object.keys(manifest).sort(), ['confirmationTypes', 'files', 'identifier', 'path', 'root', 'shareConfirmationRequests', 'version']);
      }
    });
  }

  test('answers the preflight of the page’s manifest request', async () => {
    const answer = await get(manifestUrl('alm-everyone'), {
      origin: PAGE_ORIGIN,
      'access-control-request-method': 'GET',
      'access-control-request-headers': 'authorization',
    }, 'OPTIONS');
    assert.equal(answer.status, 204);
    assert.equal(answer.headers['access-control-allow-headers'], 'authorization');
  });

  for (const { name, url, status } of [
    { name: 'a document', url: () => downloadUrl('ev-handbook'), status: 200 },
    { name: 'a timetable through its own action', url: () => downloadUrl('tt-re1', { action: 'downloadTrainscheduleFile' }), status: 200 },
    { name: 'a timetable through the other action', url: () => downloadUrl('tt-re1'), status: 404 },
    { name: 'another device code', url: () => downloadUrl('ev-handbook', { code: 'D2' }), status: 403 },
    { name: 'another secret', url: () => downloadUrl('ev-handbook', { secret: 'x' }), status: 403 },
    { name: 'an unknown uuid', url: () => downloadUrl('nothing'), status: 404 },
  ]) {
    test(`a download of ${name} gets ${status}`, async () => {
      const answer = await get(url());
      assert.equal(answer.status, status);
    });
  }

  test('serves documents with stable bytes and their checksums, one of another form', async () => {
    const again = await demoDocuments(new Date(2024, 2, 5));
    const entries = fake.data.almanacs.flatMap((a) => a.files).filter((f) => f.fileType !== 'dir');
    for (const entry of entries) assert.deepEqual(again.documents[entry.uuid].bytes, fake.data.documents[entry.uuid].bytes);
    const other = entries.filter((entry) => entry.checksum !== sha256(fake.data.documents[entry.uuid].bytes));
    assert.deepEqual(other.map((entry) => entry.uuid), ['ev-contacts']);
    assert.ok(entries.every((entry) => /^[A-Za-z0-9_-]+$/.test(entry.checksum)));
    const pdf = await get(downloadUrl('north-roster'));
    assert.equal(pdf.body.subarray(0, 5).toString(), '%PDF-');
  });

  for (const { name, mode, check } of [
    { name: 'paused chunks', mode: { chunkSize: 1000, pauseMs: 5 }, check: (a, bytes) => a.ended && a.body.equals(bytes) && a.chunks > 1 },
    { name: 'a false length', mode: { contentLength: 999_999 }, check: (a) => !a.ended && a.headers['content-length'] === '999999' },
    { name: 'a reset after 100 bytes', mode: { resetAfter: 100 }, check: (a) => !a.ended && a.body.length === 100 },
    { name: 'gzip', mode: { gzip: true }, check: (a, bytes) => a.headers['content-encoding'] === 'gzip' && gunzipSync(a.body).equals(bytes) },
  ]) {
    test(`a download with ${name}`, async () => {
      fake.data.downloadMode = mode;
      const answer = await get(downloadUrl('north-roster'));
      assert.ok(check(answer, fake.data.documents['north-roster'].bytes), JSON.stringify({ ...answer, body: answer.body.length }));
    });
  }
});
