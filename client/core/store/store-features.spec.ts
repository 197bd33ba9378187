import { TestBed } from '@angular/core/testing';
import { patchState, signalStore, withMethods, withState } from '@ngrx/signals';
import { describe, expect, it, vi } from 'vitest';

import { provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { LoggerService } from '../logging/logger.service';
import { UserStore } from '../user/user.store';
import { setError, setInitialized, setLoaded, setLoading, withCallState } from './call-state.feature';
import { withCurrentUser } from './current-user.feature';
import { withLogger } from './logger.feature';
import { runFirstLoad } from './run-first-load';

const TicketStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('TicketStore'),
  withState({ tickets: [] as string[] }),
  withMethods((store) => ({
    load: (read: () => Promise<string[]>, stillWanted?: () => boolean) =>
      runFirstLoad(
        store,
        async () => ({ tickets: await read() }),
        { state: 'Could not init ticket store', log: 'Could not init store' },
        stillWanted,
      ),
    patch: (...patches: object[]) => patchState(store, Object.assign({}, ...patches)),
    log: () => store._warn('slow', { durationMs: 5 }),
  })),
);

function ticketStore() {
  const logger = { debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() };
  TestBed.configureTestingModule({
    providers: [{ provide: LoggerService, useValue: logger }, provideFakeKeyValueStore(), provideTextsAsKeys()],
  });
  return { store: TestBed.inject(TicketStore), logger };
}

describe('call state', () => {
  it('starts as loading, not loaded, without error and not initialized', () => {
    const { store } = ticketStore();

    expect([store.callState(), store.loading(), store.loaded(), store.error(), store.initialized()]).toEqual([
      'initializing',
      true,
      false,
      null,
      false,
    ]);
  });

  it.each([
    { patches: [setLoading()], loading: true, loaded: false, error: null },
    { patches: [setLoaded()], loading: false, loaded: true, error: null },
    { patches: [setError('offline')], loading: false, loaded: false, error: 'offline' },
    { patches: [setLoaded(), setError('late')], loading: false, loaded: false, error: 'late' },
  ])('after $patches: loading $loading, loaded $loaded, error $error', ({ patches, loading, loaded, error }) => {
    const { store } = ticketStore();

    store.patch(...patches);

    expect({ loading: store.loading(), loaded: store.loaded(), error: store.error() }).toEqual({ loading, loaded, error });
  });

  it('keeps initialized once set', () => {
    const { store } = ticketStore();

    store.patch(setInitialized());
    store.patch(setLoading());

    expect(store.initialized()).toBe(true);
  });
});

describe('first load', () => {
  it('patches the data with the loaded state and initialized', async () => {
    const { store } = ticketStore();

    await expect(store.load(async () => ['t1'])).resolves.toBe(true);

    expect([store.tickets(), store.callState(), store.initialized()]).toEqual([['t1'], 'loaded', true]);
  });

  it('ends with an error state and initialized when reading fails, and logs it', async () => {
    const { store, logger } = ticketStore();
    const fault = new Error('IndexedDB closed');

    await expect(store.load(() => Promise.reject(fault))).resolves.toBe(false);

    expect([store.tickets(), store.error(), store.initialized()]).toEqual([[], 'Could not init ticket store', true]);
    expect(logger.error).toHaveBeenCalledExactlyOnceWith('TicketStore', 'Could not init store', fault);
  });

  it.each([
    { outcome: 'read', read: async () => ['for the former user'] },
    { outcome: 'failed', read: () => Promise.reject(new Error('IndexedDB closed')) },
  ])('patches and logs nothing when a load that $outcome is no longer wanted', async ({ read }) => {
    const { store, logger } = ticketStore();

    await expect(store.load(read, () => false)).resolves.toBe(false);

    expect([store.tickets(), store.callState(), store.initialized()]).toEqual([[], 'initializing', false]);
    expect(logger.error).not.toHaveBeenCalled();
  });
});

describe('store features', () => {
  it('logs with the store name as context', () => {
    const { store, logger } = ticketStore();

    store.log();

    expect(logger.warn).toHaveBeenCalledExactlyOnceWith('TicketStore', 'slow', { durationMs: 5 });
  });

  it("reads the current user and profile of UserStore as they change", async () => {
    const ProfileStore = signalStore(
      { providedIn: 'root' },
      withCurrentUser(),
      withMethods(({ _currentUser, _currentUserProfile }) => ({
        seen: () => [_currentUser()?.name ?? null, _currentUserProfile()],
      })),
    );
    TestBed.configureTestingModule({ providers: [provideFakeKeyValueStore(), provideTextsAsKeys()] });
    const users = TestBed.inject(UserStore);
    const store = TestBed.inject(ProfileStore);
    await vi.waitFor(() => expect(users.initialized()).toBe(true));
    const seen = [store.seen()];

    await users.setUser({ id: 7, name: 'Ann' });
    seen.push(store.seen());
    await users.setCustomerProfile({ customerId: 3 });
    seen.push(store.seen());
    await users.setUser(null);
    seen.push(store.seen());

    expect(seen).toEqual([
      [null, null],
      ['Ann', null],
      ['Ann', { userId: 7, customerId: 3 }],
      [null, null],
    ]);
  });
});
