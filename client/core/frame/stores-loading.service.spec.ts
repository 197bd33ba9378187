import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';

import { IdentityStore } from '../../identity/identity.store';
import { ConfigurationStore } from '../configuration/configuration.store';
import { DeviceStore } from '../device/device.store';
import { ConfirmationsStore, DossierStore, FavoritesStore } from '../stubs/documents.stores';
import { DriveStore } from '../stubs/drive.store';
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
