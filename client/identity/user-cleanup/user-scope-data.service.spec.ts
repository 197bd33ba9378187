import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';

import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { UserScopeDataService } from './user-scope-data.service';

const SCOPE = { userId: 7, customerId: 3 };

describe('UserScopeDataService', () => {
  it.each([
    { name: 'an identity with pages and options', stored: { pages: [{ type: 'knowledge' }], options: { inactivityDays: 30 } }, readable: true },
    { name: 'options only, as a local change stores them', stored: { options: {} }, readable: true },
    { name: 'nothing', stored: undefined, readable: false },
    { name: 'a text', stored: 'identity', readable: false },
    { name: 'options that are a list', stored: { options: [30] }, readable: false },
    { name: 'a page that is null', stored: { pages: [null] }, readable: false },
  ])('gives the stored identity only when it can be read: $name', async ({ stored, readable }) => {
    TestBed.configureTestingModule({
      providers: [provideTextsAsKeys(), provideFakeKeyValueStore(new FakeKeyValueStore(stored === undefined ? {} : { '7_3_remote-identity': stored }))],
    });

    expect(await TestBed.inject(UserScopeDataService).getRemoteIdentity(SCOPE)).toEqual(readable ? stored : undefined);
  });
});
