import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { FakeHttpReply } from '../../testing/fake-http';
import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { DateService } from '../clock/date.service';
import { LoggerService } from '../logging/logger.service';
import type { User } from '../user/user';
import { UserStore } from '../user/user.store';
import { TickerMessageStore } from './ticker-message.store';

const ann: User = { id: 7, syncDevice: { syncSecret: 's-ann', serverUrl: 'tamor-sync.test' } };
const bob: User = { id: 8, syncDevice: { syncSecret: 's-bob', serverUrl: 'tamor-sync.test' } };
const START = Date.UTC(2026, 2, 1, 10, 0, 0);
const at = (seconds: number) => Math.round(START / 1000) + seconds;

let host: FakeHost;
let replies: ((request: { text: string }) => FakeHttpReply | Promise<FakeHttpReply>);
beforeEach(() => {
  host = FakeHost.install();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(START);
  replies = () => ({ body: { success: true, result: [] } });
  host.http.reply((request) => replies(request));
});
afterEach(() => {
  host.uninstall();
  vi.useRealTimers();
});

async function tickerStore(stored: Record<string, unknown> = {}) {
  const kv = new FakeKeyValueStore(stored);
  const minute = signal(0);
  TestBed.configureTestingModule({
    providers: [provideFakeKeyValueStore(kv), provideTextsAsKeys(), { provide: DateService, useValue: { currentMinute: minute } }],
  });
  const users = TestBed.inject(UserStore);
  const store = TestBed.inject(TickerMessageStore);
  await vi.waitFor(() => expect(users.initialized()).toBe(true));
  const settle = async () => {
    TestBed.tick();
    for (let i = 0; i < 20; i++) await Promise.resolve();
    TestBed.tick();
  };
  const signIn = async (user: User | null) => {
    await users.setUser(user);
    if (user) await users.setCustomerProfile({ customerId: 3 });
    await settle();
  };
  /** Moves the clock on and delivers the minute tick. */
  const pass = async (seconds: number) => {
    vi.setSystemTime(Date.now() + seconds * 1000);
    minute.update((m) => m + 1);
    await settle();
  };
  const fetches = () => host.http.requests.length;
  return { store, kv, signIn, pass, fetches, settle };
}

describe('TickerMessageStore', () => {
  it('shows a message until the first minute tick after it expired', async () => {
    replies = () => ({ body: { success: true, result: [{ message: 'Works at Lindau', validUntil: at(30) }, { message: 'Old', validUntil: at(0) }] } });
    const { store, signIn, pass } = await tickerStore();
    await signIn(ann);
    await vi.waitFor(() => expect(store.messages()).toEqual(['Works at Lindau']));

    vi.setSystemTime(START + 31_000);
    const beforeTick = store.messages();
    await pass(0);

    expect([beforeTick, store.messages()]).toEqual([['Works at Lindau'], undefined]);
  });

  it('refreshes at once on login, then only after five minutes, and at once after logging in again', async () => {
    const { signIn, pass, fetches } = await tickerStore();
    await signIn(ann);
    const counts = [fetches()];
    await pass(240);
    counts.push(fetches());
    await pass(60);
    counts.push(fetches());
    await signIn(null);
    await signIn(ann);
    counts.push(fetches());

    expect(counts).toEqual([1, 1, 2, 3]);
  });

  it('an empty reply removes the messages at once and is stored', async () => {
    const { store, kv, signIn } = await tickerStore({ '7_3_tickerMessages': [{ message: 'Old news', validUntil: at(600) }] });
    let answer: (reply: FakeHttpReply) => void = () => {};
    replies = () => new Promise((resolve) => (answer = resolve));
    await signIn(ann);
    await vi.waitFor(() => expect(store.messages()).toEqual(['Old news']));

    answer({ body: { success: true, result: [] } });
    await vi.waitFor(() => expect(store.messages()).toBeUndefined());

    expect(kv.entries.get('7_3_tickerMessages')).toEqual([]);
  });

  it.each([
    { name: 'a refused request', reply: { body: { success: false, backendError: 'nope' } }, misfit: undefined },
    { name: 'a transport failure', reply: { fail: 'connection refused' }, misfit: undefined },
    { name: 'an HTML page with status 200', reply: { body: '<html><body>Portal</body></html>' }, misfit: undefined },
    { name: 'truncated JSON', reply: { body: '{"success":true,"result":[{"mess' }, misfit: undefined },
    { name: 'a text as result', reply: { body: { success: true, result: 'ok' } }, misfit: 'ticker messages, value:' },
    { name: 'no result', reply: { body: { success: true } }, misfit: 'ticker messages, value:' },
    { name: 'a list holding null', reply: { body: { success: true, result: [{ message: 'A', validUntil: at(60) }, null] } }, misfit: 'ticker messages, 1:' },
    { name: 'a text as end of validity', reply: { body: { success: true, result: [{ message: 'A', validUntil: 'soon' }] } }, misfit: 'ticker messages, 0.validUntil:' },
    { name: 'a list as reply', reply: { body: [{ message: 'A', validUntil: at(60) }] }, misfit: 'ticker reply, value:' },
  ])('keeps the stored messages after $name', async ({ reply, misfit }) => {
    replies = () => reply;
    const stored = [{ message: 'Stored', validUntil: at(600) }];
    const { store, kv, signIn, fetches } = await tickerStore({ '7_3_tickerMessages': stored });
    const logger = TestBed.inject(LoggerService);
    const [warned, failed] = [vi.spyOn(logger, 'warn'), vi.spyOn(logger, 'error')];
    await signIn(ann);
    await vi.waitFor(() => expect(failed).toHaveBeenCalled());

    expect([fetches(), store.messages(), kv.entries.get('7_3_tickerMessages')]).toEqual([1, ['Stored'], stored]);
    if (misfit) expect(warned).toHaveBeenCalledWith('TickerMessageStore', expect.stringContaining(misfit), null);
  });

  it.each([
    { name: 'a text', value: 'ok' },
    { name: 'a list holding null', value: [{ message: 'A', validUntil: 0 }, null] },
    { name: 'an entry without its text', value: [{ validUntil: 0 }] },
  ])('drops stored messages that are $name, logged, and keeps working', async ({ value }) => {
    replies = () => ({ fail: 'offline' });
    const { store, signIn, pass } = await tickerStore({ '7_3_tickerMessages': value });
    const warned = vi.spyOn(TestBed.inject(LoggerService), 'warn');
    await signIn(ann);
    await vi.waitFor(() => expect(warned).toHaveBeenCalledWith('TickerMessageStore', expect.stringContaining('Dropped unreadable stored ticker messages'), null));
    await pass(60);

    expect(store.messages()).toBeUndefined();
  });

  it('shows no messages to a user whose stored messages cannot be read', async () => {
    replies = () => ({ fail: 'offline' });
    const { store, kv, signIn } = await tickerStore({ '7_3_tickerMessages': [{ message: 'For Ann', validUntil: at(600) }] });
    const logger = TestBed.inject(LoggerService);
    const logged = vi.spyOn(logger, 'error');
    const read = kv.get.bind(kv);
    vi.spyOn(kv, 'get').mockImplementation((key) => (key === '8_3_tickerMessages' ? Promise.reject(new Error('disk')) : read(key)));
    await signIn(ann);
    await vi.waitFor(() => expect(store.messages()).toEqual(['For Ann']));

    await signIn(bob);
    await vi.waitFor(() => expect(logged).toHaveBeenCalledWith('TickerMessageStore', 'Could not initialize TickerMessage store', expect.any(Error)));

    expect(store.messages()).toBeUndefined();
  });

  it('shows a reply that arrives after a user switch only to the user it was fetched for', async () => {
    const answers: ((reply: FakeHttpReply) => void)[] = [];
    replies = () => new Promise((resolve) => answers.push(resolve));
    const { store, kv, signIn } = await tickerStore();
    await signIn(ann);
    await signIn(bob);
    await vi.waitFor(() => expect(answers.length).toBe(2));

    answers[0]({ body: { success: true, result: [{ message: 'For Ann', validUntil: at(600) }] } });
    await vi.waitFor(() => expect(kv.entries.has('7_3_tickerMessages')).toBe(true));
    const shownToBob = store.messages();
    answers[1]({ body: { success: true, result: [{ message: 'For Bob', validUntil: at(600) }] } });
    await vi.waitFor(() => expect(store.messages()).toEqual(['For Bob']));

    expect(shownToBob).toBeUndefined();
    expect(new URLSearchParams(host.http.requests[1].text).get('syncSecret')).toBe('s-bob');
  });
});
