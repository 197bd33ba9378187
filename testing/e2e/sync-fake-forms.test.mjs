// The fake's own answers to the forms actions, through Node's HTTPS client.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { request as httpsRequest } from 'node:https';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoForms } from '../sync-fake/demo-forms.mjs';
import { startSyncFake, tlsDir } from '../sync-fake/sync-fake.mjs';
import { post } from './form-post.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

/** A multipart POST as a browser's FormData makes it; the reply parsed as JSON. */
async function postMultipart(url, formData) {
  const encoded = new Response(formData);
  const body = Buffer.from(await encoded.arrayBuffer());
  return new Promise((resolve, reject) => {
    const req = httpsRequest(
      url,
      { method: 'POST', headers: { 'content-type': encoded.headers.get('content-type') }, ca: readFileSync(join(tlsDir, 'ca.crt')), agent: false },
      (res) => {
        const chunks = [];
        res.on('data', (chunk) => chunks.push(chunk));
        res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

const FIELD_TYPES = ['textfield', 'numberfield', 'textarea', 'displayfield', 'fieldcontainer', 'combobox', 'datefield', 'timefield', 'checkbox', 'fileupload', 'signaturepad'];

describe("the fake's forms", { timeout: 60_000 }, () => {
  let fake;
  const device = { deviceIdCode: 'dev-1', syncSecret: 's-ann' };
  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ actions: allActions, data: {} });
  });
  after(() => fake?.close());
  beforeEach(() => {
    fake.data = {
      devices: [{ ...device }],
      users: [{ id: 1, syncSecret: 's-ann' }, { id: 2 }],
      forms: [
        { id: 5, version: 1, name: 'A', customer: 'North', formData: { groups: [] }, publishedTo: [1] },
        { id: 5, version: 2, name: 'A', customer: 'North', formData: { groups: [] } },
        { id: 6, version: 1, name: 'B', customer: 'South', formData: { groups: [] }, publishedTo: [2] },
      ],
    };
  });

  const list = (fields = device) => post(fake.actionUrl('formclientsync/getPublishedForms'), fields);
  const download = (ids, fields = device) => post(fake.actionUrl('formclientsync/downloadForms'), { ...fields, formsIds: JSON.stringify(ids) });

  test('lists the pairs published to the device\'s user and refuses an unknown credential or device', async () => {
    assert.deepEqual(await list(), { success: true, result: { publishedFormsIdVersion: [{ id: 5, version: 1 }, { id: 5, version: 2 }] } });
    assert.equal((await list({ ...device, syncSecret: 'nobody' })).success, false);
    assert.equal((await list({ ...device, deviceIdCode: 'other' })).success, false);
  });

  test('downloads the asked ids with the layout as JSON text; the switch returns every version', async () => {
    const pairs = (reply) => reply.result.forms.map((form) => `${form.id}_${form.version}`);
    const first = await download([5, 6]);
    assert.deepEqual(pairs(first), ['5_1', '5_2']);
    assert.equal(first.result.forms[0].formData, '{"groups":[]}');
    assert.equal(first.result.forms[0].publishedTo, undefined);
    assert.deepEqual(pairs(await download([])), []);

    fake.data.formsDownloadAllVersions = true;
    assert.deepEqual(pairs(await download([6])), ['6_1']);
  });

  test('decodes a submission with its file name, JSON and fields, and accepts only a known credential', async () => {
    const submit = (secret) => {
      const body = new FormData();
      body.append('form', new Blob(['{"meta":{"savedAt":1,"formId":5,"formVersion":1},"data":{"g_a":"x"}}'], { type: 'application/json' }), '1_2026-01-01T00-00-00-000Z.json');
      body.append('formId', '5');
      body.append('syncSecret', secret);
      return postMultipart(fake.actionUrl('formclientsync/submitForm'), body);
    };

    assert.deepEqual(await submit('s-ann'), { status: 200, body: '{"success":true}' });
    assert.deepEqual(await submit('nobody'), { status: 200, body: '{"success":false}' });

    const [accepted, refused] = fake.data.formSubmissions;
    assert.deepEqual(accepted, {
      userId: 1,
      accepted: true,
      names: ['form', 'formId', 'syncSecret'],
      fileName: '1_2026-01-01T00-00-00-000Z.json',
      json: { meta: { savedAt: 1, formId: 5, formVersion: 1 }, data: { g_a: 'x' } },
      fields: { form: { fileName: '1_2026-01-01T00-00-00-000Z.json', type: 'application/json' }, formId: '5', syncSecret: 's-ann' },
    });
    assert.equal(refused.accepted, false);
  });

  test('the demo definitions use every field type, one form in two versions under two customer groups, one with a text id and a decimal version', () => {
    const forms = demoForms();
    const types = new Set(forms.flatMap((form) => form.formData.groups.flatMap((group) => group.fields.map((field) => field.type))));
    assert.deepEqual([...types].sort(), [...FIELD_TYPES].sort());
    assert.deepEqual([...new Set(forms.map((form) => form.customer))].sort(), ['Betrieb', 'Fahrzeugtechnik']);
    assert.deepEqual(forms.filter((form) => form.id === 101).map((form) => form.version), [1, 2]);
    assert.deepEqual(forms.filter((form) => typeof form.id === 'string').map(({ id, version }) => [id, version]), [['F-103', '1.1']]);
  });
});
