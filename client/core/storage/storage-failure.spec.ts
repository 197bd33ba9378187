import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';

import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { GlobalKeyValueStorageService } from './global-key-value-storage.service';
import { ScopedKeyValueStorageService } from './scoped-key-value-storage.service';

describe('a key-value store that cannot be opened', () => {
  it('rejects ready and every operation with its error', async () => {
    const store = new FakeKeyValueStore();
    store.createError = new Error('quota');
    TestBed.configureTestingModule({ providers: [provideFakeKeyValueStore(store)] });
    const global = TestBed.inject(GlobalKeyValueStorageService);
    const scoped = TestBed.inject(ScopedKeyValueStorageService);
    const profile = { userId: 1, customerId: 2 };

    for (const operation of [
      () => global.ready,
      () => global.get('deviceId'),
      () => global.keys(),
      () => scoped.set('files', profile, []),
      () => scoped.clear(profile),
    ]) {
      await expect(operation()).rejects.toThrow('quota');
    }
  });
});

describe('a scoped clear', () => {
  it('stops at the first key it cannot remove and keeps what it removed', async () => {
    const store = new FakeKeyValueStore({ '1_2_a': 1, '1_2_b': 2, '1_2_c': 3 });
    store.failingKeys.set('1_2_b', new Error('busy'));
    TestBed.configureTestingModule({ providers: [provideFakeKeyValueStore(store)] });

    await expect(TestBed.inject(ScopedKeyValueStorageService).clear({ userId: 1, customerId: 2 })).rejects.toThrow('busy');

    expect([...store.entries.keys()]).toEqual(['1_2_b', '1_2_c']);
  });
});
