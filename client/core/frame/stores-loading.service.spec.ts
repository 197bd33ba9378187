import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, UNREADABLE_SECRET, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';

import { IdentityStore } from '../../identity/identity.store';
import { ConfigurationStore } from '../configuration/configuration.store';
import { DeviceStore } from '../device/device.store';
import { ConfirmationsStore } from '../../documents/confirmations/confirmations.store';
import { DossierStore } from '../../documents/dossiers/dossier.store';
import { FavoritesStore } from '../../documents/favorites/favorites.store';
import { DriveStore } from '../../drive/drive.store';
import { UserStore } from '../user/user.store';
import { StoresLoadingService } from './stores-loading.service';

const STORES = [
  ['UserStore', UserStore],
  ['DeviceStore', DeviceStore],
  ['DossierStore', DossierStore],
  ['FavoritesStore', FavoritesStore],
  ['ConfigurationStore', ConfigurationStore],
  ['ConfirmationsStore', ConfirmationsStore],
  ['DriveStore', DriveStore],
  ['IdentityStore', IdentityStore],
] as const;

function setUp() {
  const flags = new Map(STORES.map(([name]) => [name, signal(false)]));
  TestBed.configureTestingModule({
    providers: STORES.map(([name, token]) => ({ provide: token, useValue: { initialized: flags.get(name)!.asReadonly() } })),
  });
  return { flags, loading: TestBed.inject(StoresLoadingService).loading };
}

describe('StoresLoadingService', () => {
  it.each(STORES.map(([name]) => name))('keeps loading while only %s has not loaded', (waiting) => {
    const { flags, loading } = setUp();
    for (const [name, flag] of flags) flag.set(name !== waiting);

    expect(loading()).toBe(true);

    flags.get(waiting)!.set(true);
    expect(loading()).toBe(false);
  });
});

describe('StoresLoadingService over the real stores', () => {
  let host: FakeHost;
  beforeEach(() => (host = FakeHost.install()));
  afterEach(() => host.uninstall());

  const unreadable = { syncSecret: UNREADABLE_SECRET, serverUrl: 'tamor-sync.test' };
  it.each([
    { stored: {} },
    { stored: { currentUser: { id: 7, syncDevice: unreadable }, customerProfile: { customerId: 3 } } },
    { stored: { preRegisteredSyncDevice: unreadable } },
  ])('ends loading with $stored', async ({ stored }) => {
    TestBed.configureTestingModule({ providers: [provideFakeKeyValueStore(new FakeKeyValueStore(stored)), provideTextsAsKeys()] });
    const { loading } = TestBed.inject(StoresLoadingService);

    await vi.waitFor(() => expect(loading()).toBe(false));
  });
});
