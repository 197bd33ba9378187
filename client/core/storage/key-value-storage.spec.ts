// Runs against localForage's IndexedDB driver, as in the webview (the test set-up provides an
// in-memory IndexedDB).
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { provideKeyValueStorage } from './key-value-storage.providers';
import { GlobalKeyValueStorageService } from './global-key-value-storage.service';
import { ScopedKeyValueStorageService } from './scoped-key-value-storage.service';

const ALICE = { userId: 1, customerId: 2 };
const BOB = { userId: 11, customerId: 2 };
const CAROL = { userId: 1, customerId: 23 };

function services() {
  TestBed.configureTestingModule({ providers: [provideKeyValueStorage()] });
  return { global: TestBed.inject(GlobalKeyValueStorageService), scoped: TestBed.inject(ScopedKeyValueStorageService) };
}

/** A new client run: fresh services over the same database. */
function restart() {
  TestBed.resetTestingModule();
  return services();
}

let global: GlobalKeyValueStorageService;
let scoped: ScopedKeyValueStorageService;

beforeEach(async () => {
  ({ global, scoped } = services());
  await global.clear();
});
afterEach(() => TestBed.resetTestingModule());

describe('key-value storage', () => {
  it.each([
    { what: 'a record with a date', value: { at: new Date(Date.UTC(2025, 2, 5, 23, 30)), list: [1, 'two', null] } },
    { what: 'a list of records', value: [{ uuid: 'a', size: 3 }, { uuid: 'b', size: 0 }] },
    { what: 'a number', value: 0 },
    { what: 'false', value: false },
    { what: 'a text', value: '' },
  ])('keeps $what as it was across a restart', async ({ value }) => {
    await global.set('item', value);

    // A date that came back as text would fail here too.
    await expect(restart().global.get('item')).resolves.toEqual(value);
  });

  it.each([
    { what: 'a stored null', write: () => global.set('item', null) },
    { what: 'a key never written', write: async () => undefined },
    { what: 'a removed key', write: async () => (await global.set('item', 1), global.remove('item')) },
  ])('reads $what as no value', async ({ write }) => {
    await write();

    await expect(global.get('item')).resolves.toBeUndefined();
  });

  it('keeps the keys of two users apart', async () => {
    await scoped.set('files', ALICE, ['alice']);
    await scoped.set('files', BOB, ['bob']);
    await scoped.set('favorites', CAROL, ['carol']);
    await global.set('currentUser', { id: 1 });

    await expect(scoped.get('files', ALICE)).resolves.toEqual(['alice']);
    await expect(scoped.get('files', BOB)).resolves.toEqual(['bob']);
    await expect(scoped.get('favorites', ALICE)).resolves.toBeUndefined();
    expect((await scoped.keys(ALICE))?.sort()).toEqual(['1_2_files']);
    expect(await scoped.keys(CAROL)).toEqual(['1_23_favorites']);
    expect(scoped.getScope(ALICE)).toBe('1_2_');
  });

  it("clears one user's keys and nothing else", async () => {
    await scoped.set('files', ALICE, ['alice']);
    await scoped.set('dossiers', ALICE, []);
    await scoped.set('files', BOB, ['bob']);
    await scoped.set('files', CAROL, ['carol']);
    await global.set('knownUsers', []);

    await scoped.clear(ALICE);

    expect((await global.keys())?.sort()).toEqual(['11_2_files', '1_23_files', 'knownUsers']);
  });
});
