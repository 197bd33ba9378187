import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { CleanUpFilesService } from './clean-up-files.service';

let host: FakeHost;
let store: FakeKeyValueStore;
let service: CleanUpFilesService;

beforeEach(() => {
  host = FakeHost.install();
  store = new FakeKeyValueStore({ deviceId: 'd', '1_2_files': [], '3_4_favorites': [] });
  TestBed.configureTestingModule({ providers: [provideFakeKeyValueStore(store)] });
  service = TestBed.inject(CleanUpFilesService);
});
afterEach(() => host.uninstall());

describe('deleteAllFiles', () => {
  it('does nothing when the data folder was never created', async () => {
    await service.deleteAllFiles();

    expect(host.callsOf('plugin:fs|remove')).toEqual([]);
  });

  it('removes every entry, folders with their contents and links without their targets', async () => {
    host.files
      .writeFile('data/aa11', 'pdf')
      .writeFile('data/aa11.download', 'part')
      .writeFile('databases/tamorlink-ownerships.db', 'rows')
      .writeFile('notes.txt', 'x')
      .symlink('outside', '/home/crew');

    await service.deleteAllFiles();

    expect(host.files.list()).toEqual([]);
    expect(host.files.rootExists()).toBe(true);
    expect(host.callsOf('plugin:fs|remove').map((a) => [a['path'], (a['options'] as { recursive: boolean }).recursive])).toEqual([
      ['data', true],
      ['databases', true],
      ['notes.txt', false],
      ['outside', false],
    ]);
  });

  it('stops at the first entry it cannot remove and keeps the ones after it', async () => {
    host.files.writeFile('a.txt').writeFile('b.txt').writeFile('c.txt');
    host.fail('plugin:fs|remove', 'failed to remove path: b.txt with error: Device or resource busy', (a) => a['path'] === 'b.txt');

    await expect(service.deleteAllFiles()).rejects.toBe('failed to remove path: b.txt with error: Device or resource busy');

    expect(host.files.list()).toEqual(['b.txt', 'c.txt']);
  });
});

describe('removeAllStorageKeys', () => {
  it('removes device and per-user keys alike', async () => {
    await service.removeAllStorageKeys();

    expect(store.entries.size).toBe(0);
  });

  it('leaves the keys it is told to keep', async () => {
    await service.removeAllStorageKeys(['deviceId']);

    expect([...store.entries.keys()]).toEqual(['deviceId']);
  });

  it('fails when a removal fails, keeping the other removals', async () => {
    store.failingKeys.set('1_2_files', new Error('busy'));

    await expect(service.removeAllStorageKeys()).rejects.toThrow('busy');

    expect([...store.entries.keys()]).toEqual(['1_2_files']);
  });
});
