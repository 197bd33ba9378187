import { TestBed } from '@angular/core/testing';
import { Observable } from 'rxjs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import type { User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { FilesStore } from '../catalogue/files.store';
import type { FileEntry } from '../catalogue/file-entry';
import { type ConfirmationRequest, confirmationsByFile, localTimestamp, validateConfirmationList } from './confirmation-request';
import { ConfirmationRequestHelper } from './confirmation-request.helper';
import { ConfirmationsStore } from './confirmations.store';

const device = { syncSecret: 'secret-1', serverUrl: 'sync.tamor-sync.test' };
const ann: User = { id: 1, syncDevice: device };
const bob: User = { id: 2, syncDevice: device };
const KEY = (user: User) => `${user.id}_7_confirmationRequests`;
const SIGNATURE = 'data:image/png;base64,iVBORw0KGgo=';

const open = (requestId: number, extra: Partial<ConfirmationRequest> = {}): ConfirmationRequest => ({
  requestId,
  uuid: `file-${requestId}`,
  name: `File ${requestId}.pdf`,
  path: '/a/',
  checksum: 'sum-1',
  confirmationQuestion: 'Read?',
  buttonText: 'Yes',
  signatureRequired: false,
  ...extra,
});
const confirmed = (requestId: number, at = '2024-03-05T14:07:09+01:00', extra: Partial<ConfirmationRequest> = {}) =>
  open(requestId, { confirmationTimestamp: at, ...extra });

/** A sync server whose replies the test gives, one request at a time. */
function deferredServer() {
  const calls: { url: string; fields: Record<string, unknown>; answer: (reply: unknown) => void; fail: (error: unknown) => void }[] = [];
  const http = {
    doPostRequest: (url: string, fields: Record<string, unknown>) =>
      new Observable((subscriber) => {
        calls.push({
          url,
          fields,
          answer: (reply) => {
            subscriber.next(reply);
            subscriber.complete();
          },
          fail: (error) => subscriber.error(error),
        });
      }),
    setSessionId: () => undefined,
  };
  const nextCall = async () => {
    const seen = calls.length;
    await vi.waitFor(() => expect(calls.length).toBeGreaterThan(seen));
    return calls[calls.length - 1];
  };
  return { http, calls, nextCall };
}

let host: FakeHost;
let logger: RecordingLogger;
beforeEach(() => {
  host = FakeHost.install();
  logger = new RecordingLogger();
});
afterEach(() => {
  vi.useRealTimers();
  host.uninstall();
});

async function setUp(stored: unknown = [], user: User = ann) {
  const kv = new FakeKeyValueStore({ currentUser: user, customerProfile: { customerId: 7 }, ...(stored === undefined ? {} : { [KEY(user)]: stored }) });
  const server = deferredServer();
  TestBed.configureTestingModule({
    providers: [provideFakeKeyValueStore(kv), provideTextsAsKeys(), provideRecordingLogger(logger), { provide: SyncHttpService, useValue: server.http }],
  });
  const users = TestBed.inject(UserStore);
  const store = TestBed.inject(ConfirmationsStore);
  await vi.waitFor(() => expect(store.initialized()).toBe(true));
  const switchTo = async (next: User) => {
    await users.setUser(next);
    await users.setCustomerProfile({ customerId: 7 });
    TestBed.tick();
  };
  return { kv, store, users, server, switchTo };
}

describe('confirmation request lists', () => {
  it.each([
    { name: 'an open request is kept without a stray timestamp', element: { ...open(1), confirmationTimestamp: '' }, kept: open(1) },
    { name: 'a confirmed one without uuid is kept as it is', element: { requestId: 2, confirmationTimestamp: 'T' }, kept: { requestId: 2, confirmationTimestamp: 'T' } },
    { name: 'the largest safe id', element: open(Number.MAX_SAFE_INTEGER), kept: open(Number.MAX_SAFE_INTEGER) },
    { name: 'id 0', element: open(0) },
    { name: 'a negative id', element: open(-3) },
    { name: 'a fractional id', element: open(1.5) },
    { name: 'an id beyond the safe range', element: open(2 ** 53) },
    { name: 'an id as text', element: { ...open(1), requestId: '1' } },
    { name: 'an open one without uuid', element: { ...open(1), uuid: '' } },
    { name: 'an open one without question', element: { ...open(1), confirmationQuestion: undefined } },
    { name: 'an open one without button text', element: { ...open(1), buttonText: '' } },
    { name: 'a signature flag as text', element: { ...open(1), signatureRequired: 'true' } },
    { name: 'null', element: null },
    { name: 'a number', element: 5 },
  ])('$name', ({ element, kept }) => {
    const { requests, skipped } = validateConfirmationList([element]);
    expect({ requests, skipped }).toEqual(kept ? { requests: [kept], skipped: 0 } : { requests: [], skipped: 1 });
  });

  it.each([{ value: {} }, { value: 'x' }, { value: null }, { value: { length: 1, 0: {} } }])('refuses $value as a list', ({ value }) => {
    expect(() => validateConfirmationList(value)).toThrow('Invalid confirmation request list');
  });

  it('gives a file its open request before a confirmed one, among equals the later', () => {
    const byFile = confirmationsByFile([
      open(1, { uuid: 'f' }),
      confirmed(2, 'T', { uuid: 'f' }),
      confirmed(3, 'T', { uuid: 'g' }),
      confirmed(4, 'T', { uuid: 'g' }),
      open(5, { uuid: 'h' }),
      open(6, { uuid: 'h' }),
      confirmed(7, 'T', { uuid: '' }),
    ]);
    expect([...byFile].map(([uuid, request]) => [uuid, request.requestId])).toEqual([
      ['f', 1],
      ['g', 4],
      ['h', 6],
    ]);
  });
});

describe('localTimestamp', () => {
  const moment = new Date(Date.UTC(2024, 2, 5, 13, 7, 9));
  it.each([
    { offset: 60, text: '2024-03-05T14:07:09+01:00' },
    { offset: 0, text: '2024-03-05T13:07:09Z' },
    { offset: -300, text: '2024-03-05T08:07:09-05:00' },
    { offset: 330, text: '2024-03-05T18:37:09+05:30' },
    { offset: -570, text: '2024-03-05T03:37:09-09:30' },
    { offset: 840, text: '2024-03-06T03:07:09+14:00' },
  ])('at offset $offset minutes: $text', ({ offset, text }) => {
    expect(localTimestamp(moment, offset)).toBe(text);
  });

  it.each([
    { utc: Date.UTC(2024, 0, 15, 11, 0, 0), text: '2024-01-15T12:00:00+01:00' },
    { utc: Date.UTC(2024, 6, 15, 11, 0, 0), text: '2024-07-15T13:00:00+02:00' },
  ])('follows the device zone (Berlin in tests): $text', ({ utc, text }) => {
    expect(localTimestamp(new Date(utc))).toBe(text);
  });
});

describe('ConfirmationsStore', () => {
  it.each([
    { name: 'a missing key is an empty list', stored: undefined, list: [], error: null },
    { name: 'a stored non-list fails but ends the first load', stored: { not: 'a list' }, list: [], error: 'Could not initialize confirmation requests' },
  ])('$name', async ({ stored, list, error }) => {
    const { store } = await setUp(stored);
    expect([store.confirmationRequests(), store.error(), store.initialized()]).toEqual([list, error, true]);
  });

  it('warns with the number of dropped stored elements', async () => {
    const { store } = await setUp([open(1), open(0), { requestId: 3 }, confirmed(4)]);
    expect(store.confirmationRequests().map((r) => r.requestId)).toEqual([1, 4]);
    expect(logger.entries.filter((e) => e.level === 'warn').map((e) => e.text)).toEqual(['Skipped 2 invalid confirmation requests']);
  });

  it.each([
    { name: 'an open request', held: [open(1)], given: open(1), result: true },
    { name: 'no signature needed, one given anyway', held: [open(1)], given: open(1), signature: SIGNATURE, result: true },
    { name: 'with a required signature', held: [open(1, { signatureRequired: true })], given: open(1, { signatureRequired: true }), signature: SIGNATURE, result: true },
    { name: 'a required signature missing', held: [open(1, { signatureRequired: true })], given: open(1, { signatureRequired: true }), result: false },
    { name: 'a required signature of blanks', held: [open(1, { signatureRequired: true })], given: open(1, { signatureRequired: true }), signature: '  \n', result: false },
    { name: 'confirmed meanwhile', held: [confirmed(1)], given: open(1), result: false },
    { name: 'another file', held: [open(1)], given: open(1, { uuid: 'other' }), result: false },
    { name: 'another name', held: [open(1)], given: open(1, { name: 'x' }), result: false },
    { name: 'another path', held: [open(1)], given: open(1, { path: '/b/' }), result: false },
    { name: 'another question', held: [open(1)], given: open(1, { confirmationQuestion: 'Q' }), result: false },
    { name: 'an unknown id', held: [open(1)], given: open(9), result: false },
  ])('confirm: $name', async ({ held, given, signature, result }) => {
    const { store, kv } = await setUp(held);
    const before = structuredClone(kv.entries.get(KEY(ann)));

    expect(await store.confirm(given, signature)).toBe(result);

    const stored = kv.entries.get(KEY(ann)) as ConfirmationRequest[];
    if (!result) {
      expect(stored).toEqual(before);
      return;
    }
    expect(stored[0]).toEqual({ ...held[0], confirmationTimestamp: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$/), ...(signature ? { signature } : {}) });
    expect(store.confirmationRequests()).toEqual(stored);
    expect(store.getOpenConfirmation(1, held[0].uuid)).toBeUndefined();
  });

  it('confirm without a profile gives false and queues nothing', async () => {
    const { store, users } = await setUp([open(1)]);
    await users.setUser(null);
    TestBed.tick();
    expect(await store.confirm(open(1))).toBe(false);
  });

  it('a failed write rejects confirm and leaves the request open', async () => {
    const { store, kv } = await setUp([open(1)]);
    kv.failingKeys.set(KEY(ann), new Error('disk full'));
    await expect(store.confirm(open(1))).rejects.toThrow('disk full');
    expect(store.unconfirmedRequests().map((r) => r.requestId)).toEqual([1]);
    kv.failingKeys.clear();
    expect(await store.confirm(open(1))).toBe(true);
  });

  const twin = (id: number, extra: Partial<ConfirmationRequest> = {}) => open(id, { uuid: `other-${id}`, name: `Other ${id}`, ...extra });
  it.each([
    { name: 'copies to an identical open request', held: [open(1), twin(2)], identical: [twin(2)], copied: [2] },
    { name: 'copies the signature too', held: [open(1, { signatureRequired: true }), twin(2, { signatureRequired: true })], identical: [twin(2, { signatureRequired: true })], signature: SIGNATURE, copied: [2] },
    { name: 'skips one confirmed meanwhile', held: [open(1), confirmed(2, 'EARLIER', { uuid: 'other-2', name: 'Other 2' })], identical: [twin(2)], copied: [] },
    { name: 'skips one with another checksum', held: [open(1), twin(2, { checksum: 'sum-2' })], identical: [twin(2, { checksum: 'sum-2' })], copied: [] },
    { name: 'skips one named that no longer matches the stored one', held: [open(1), twin(2)], identical: [twin(2, { path: '/moved/' })], copied: [] },
    { name: 'skips requests not named', held: [open(1), twin(2), twin(3)], identical: [twin(3)], copied: [3] },
    { name: 'needs a checksum', held: [open(1, { checksum: '' }), twin(2, { checksum: '' })], identical: [twin(2, { checksum: '' })], copied: [] },
  ])('confirmIdentical: $name', async ({ held, identical, signature, copied }) => {
    const { store, kv } = await setUp(held);
    expect(await store.confirm(held[0], signature)).toBe(true);
    const source = store.confirmationRequests()[0];
    const writes = vi.spyOn(kv, 'set');

    await store.confirmIdentical(held[0], identical);

    const after = store.confirmationRequests();
    const changed = after.filter((r, i) => r.requestId !== 1 && r.confirmationTimestamp !== held[i].confirmationTimestamp);
    expect(changed.map((r) => r.requestId)).toEqual(copied);
    for (const request of changed) expect([request.confirmationTimestamp, request.signature]).toEqual([source.confirmationTimestamp, source.signature]);
    expect(writes).toHaveBeenCalledTimes(copied.length > 0 ? 1 : 0);
  });

  it('finds the open identical requests of other ids', async () => {
    const { store } = await setUp([open(1), twin(2), twin(3, { buttonText: 'OK' }), confirmed(4, 'T', { uuid: 'x' }), open(5, { uuid: 'y' })]);
    expect(store.findIdenticalUnconfirmed(open(1)).map((r) => r.requestId)).toEqual([2, 5]);
    expect(store.findIdenticalUnconfirmed(open(1, { checksum: '' }))).toEqual([]);
  });

  it('shows no list of a former profile, and writes that end after a switch land under the old one only', async () => {
    const { store, kv, switchTo } = await setUp([open(1)]);
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    const set = kv.set.bind(kv);
    kv.set = async (key: string, value: unknown) => {
      if (key === KEY(ann)) await held;
      return set(key, value);
    };
    const confirming = store.confirm(open(1));
    await switchTo(bob);
    expect(store.confirmationRequests()).toEqual([]);
    release();
    expect(await confirming).toBe(false);
    expect((kv.entries.get(KEY(ann)) as ConfirmationRequest[])[0].confirmationTimestamp).toBeDefined();
    await vi.waitFor(() => expect(store.loaded()).toBe(true));
    expect(store.confirmationRequests()).toEqual([]);
  });
});

describe('ConfirmationsStore.syncConfirmations', () => {
  const upload = (fields: Record<string, unknown>) => JSON.parse(String(fields['confirmedFiles']));

  it('uploads the confirmed requests and takes the server list, keeping one confirmed mid-flight', async () => {
    const { store, server, kv } = await setUp([confirmed(1, 'A', { signature: SIGNATURE }), open(2), open(3)]);
    const syncing = store.syncConfirmations();
    const call = await server.nextCall();
    expect(call.url).toBe('https://sync.tamor-sync.test/capsules/syncmanager/backend/ionicsync/syncConfirmations');
    expect([call.fields['syncSecret'], upload(call.fields)]).toEqual(['secret-1', [{ requestId: 1, confirmationTimestamp: 'A', signature: SIGNATURE }]]);

    expect(await store.confirm(open(2))).toBe(true);
    call.answer({ success: true, result: { confirmationRequests: [open(2), open(3), open(4), { requestId: 0 }] } });
    await syncing;

    const list = store.confirmationRequests();
    expect(list.map((r) => [r.requestId, !!r.confirmationTimestamp])).toEqual([[2, true], [3, false], [4, false]]);
    expect(kv.entries.get(KEY(ann))).toEqual(list);
    expect(store.loaded()).toBe(true);
    expect(logger.entries.some((e) => e.text === 'Skipped 1 invalid confirmation requests')).toBe(true);
  });

  it('uploads "[]" without confirmed requests, and an empty server list empties it', async () => {
    const { store, server } = await setUp([open(1)]);
    const syncing = store.syncConfirmations();
    const call = await server.nextCall();
    expect(call.fields['confirmedFiles']).toBe('[]');
    call.answer({ success: true, result: { confirmationRequests: [] } });
    await syncing;
    expect(store.confirmationRequests()).toEqual([]);
  });

  it.each([
    { name: 'the list', result: { confirmationRequests: [open(3)] }, after: [open(3)] },
    { name: 'an empty list', result: { confirmationRequests: [] }, after: [] },
    { name: 'no list', result: {}, after: [] },
    { name: 'no list beside other members', result: { version: 2 }, after: [] },
    { name: 'a null list', result: { confirmationRequests: null }, after: [] },
    { name: 'a null result', result: null, after: [] },
    { name: 'no result', result: undefined, after: [] },
  ])('takes a reply with $name: what the upload delivered leaves the list', async ({ result, after }) => {
    const { store, server, kv } = await setUp([confirmed(1, 'T', { signature: SIGNATURE }), open(2)]);
    const syncing = store.syncConfirmations();
    const call = await server.nextCall();
    expect(upload(call.fields).map((r: { requestId: number }) => r.requestId)).toEqual([1]);
    call.answer(result === undefined ? { success: true } : { success: true, result });
    await syncing;

    expect([store.confirmationRequests(), kv.entries.get(KEY(ann)), store.error(), store.loaded()]).toEqual([after, after, null, true]);
  });

  it('waits for confirmations queued before it and uploads them', async () => {
    const { store, server } = await setUp([open(1)]);
    const confirming = store.confirm(open(1));
    const syncing = store.syncConfirmations();
    await confirming;
    const call = await server.nextCall();
    expect(upload(call.fields).map((r: { requestId: number }) => r.requestId)).toEqual([1]);
    call.answer({ success: true, result: { confirmationRequests: [] } });
    await syncing;
  });

  it.each([
    { name: 'a refusal', reply: { success: false, backendError: 'nope' }, state: 'Synchronization failed' },
    { name: 'a reply without success', reply: { result: { confirmationRequests: [] } }, state: 'Synchronization failed' },
    { name: 'a server list that is no list', reply: { success: true, result: { confirmationRequests: 'x' } }, state: 'Error synchronizing confirmations' },
    { name: 'a reply that is no object', reply: 'garbage', state: 'Synchronization failed' },
    { name: 'an HTTP failure', failure: new Error('HTTP 500 Internal Server Error'), state: 'Error synchronizing confirmations' },
    { name: 'an HTML page', failure: new SyntaxError(`Unexpected token '<', "<html>" is not valid JSON`), state: 'Error synchronizing confirmations' },
    { name: 'a success with a text as result', reply: { success: true, result: 'ok' }, state: 'Error synchronizing confirmations' },
    { name: 'a server list that is an object', reply: { success: true, result: { confirmationRequests: { 2: open(2) } } }, state: 'Error synchronizing confirmations' },
  ])('$name rejects and keeps the list', async ({ reply, failure, state }) => {
    const { store, server, kv } = await setUp([confirmed(1, 'T', { signature: SIGNATURE }), open(2)]);
    const before = store.confirmationRequests();
    const syncing = store.syncConfirmations();
    const call = await server.nextCall();
    if (failure) call.fail(failure);
    else call.answer(reply);

    await expect(syncing).rejects.toThrow(state);
    expect([store.confirmationRequests(), kv.entries.get(KEY(ann)), store.error()]).toEqual([before, before, state]);
  });

  it.each([
    { name: 'no profile', user: null, state: 'No user profile available' },
    { name: 'no sync secret', user: { id: 1, syncDevice: { serverUrl: 'x' } }, state: 'No sync secret available' },
  ])('rejects without request with $name', async ({ user, state }) => {
    const { store, server, users } = await setUp([]);
    await users.setUser(user);
    if (user) await users.setCustomerProfile({ customerId: 7 });
    TestBed.tick();
    await vi.waitFor(() => expect(store.loaded()).toBe(true));
    await expect(store.syncConfirmations()).rejects.toThrow(state);
    expect([server.calls.length, store.error()]).toEqual([0, state]);
  });

  it('ends silently when the profile changes while the server answers', async () => {
    const { store, server, switchTo, kv } = await setUp([open(1)]);
    const syncing = store.syncConfirmations();
    const call = await server.nextCall();
    await switchTo(bob);
    call.answer({ success: true, result: { confirmationRequests: [open(9)] } });
    await syncing;
    expect(kv.entries.get(KEY(ann))).toEqual([open(1)]);
    expect(store.error()).toBeNull();
  });
});

describe('ConfirmationRequestHelper', () => {
  it('joins requests with the files on the device, by name', async () => {
    const { store } = await setUp([open(1, { uuid: 'b' }), confirmed(2, 'T', { uuid: 'a' }), open(3, { uuid: 'gone' }), open(4, { uuid: 'c' })]);
    const files = TestBed.inject(FilesStore);
    await vi.waitFor(() => expect(files.initialized()).toBe(true));
    const entry = (uuid: string, name: string): FileEntry => ({ uuid, name, parentUuid: 'alm', fileType: 'pdf' });
    await files.addOrUpdateFiles([entry('b', 'beta.pdf'), entry('a', 'Alpha.pdf'), entry('c', 'ähre.pdf')]);
    const helper = TestBed.inject(ConfirmationRequestHelper);

    expect(helper.filesWithConfirmationRequests().map((f) => f.uuid)).toEqual(['c', 'a', 'b']);
    expect(helper.unconfirmedFiles().map((f) => f.uuid)).toEqual(['c', 'b']);
    expect(['a', 'b', 'gone', 'none'].map((uuid) => helper.needsConfirmation(uuid))).toEqual([false, true, true, false]);
    expect(store.displayableRequests().length).toBe(4);
  });
});
