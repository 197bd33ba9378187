// The clean-up over the real document storage and key-value storage: an interrupted deletion is
// finished by the next run and takes nothing of the user who stays.
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, expect, it } from 'vitest';

import { DateService } from '../../core/clock/date.service';
import type { User } from '../../core/user/user';
import type { UserProfile } from '../../core/user/user-profile';
import { UserStore } from '../../core/user/user.store';
import { DocumentOwnershipTrackerService } from '../../documents/ownership/document-ownership-tracker.service';
import { DocumentStorageService } from '../../documents/storage/document-storage.service';
import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { UserDataCleanupService } from './user-data-cleanup.service';

const ann: UserProfile = { userId: 1, customerId: 7 };
const bob: UserProfile = { userId: 2, customerId: 7 };
const url = (checksum: string) => `https://sync.tamor-sync.test/capsules/syncmanager/backend/clientsync/downloadFile?uuid=${checksum}`;
const NOW = new Date(2026, 3, 20, 9, 30);
const identity = { options: { daysUntilUserIsConsideredInactive: 30 } };

let host: FakeHost;
beforeEach(() => {
  host = FakeHost.install();
  host.files.createRoot();
  host.http.reply((request) => ({ body: `the document ${new globalThis.URL(request.url).searchParams.get('uuid')}` }));
});
afterEach(() => host.uninstall());

it('finishes an interrupted deletion on the next run and leaves the other user its files, rows and keys', async () => {
  const known = new Map<User['id'], User>([
    [1, { id: 1, customerId: 7, lastLoginAt: new Date(2026, 2, 1).toISOString() }],
    [2, { id: 2, customerId: 7, lastLoginAt: new Date(2026, 3, 19).toISOString() }],
  ]);
  const keys = new FakeKeyValueStore({
    '1_7_remote-identity': identity,
    '1_7_favorites': ['A'],
    '2_7_remote-identity': identity,
    '2_7_favorites': ['A'],
    knownUsers: [],
  });
  const users = {
    knownUsers: () => known,
    currentUser: () => null,
    updateKnownUser: async (user: User) => void known.set(user.id, user),
    removeKnownUser: async (id: User['id']) => void known.delete(id),
  };
  TestBed.configureTestingModule({
    providers: [
      provideRecordingLogger(new RecordingLogger()),
      provideFakeKeyValueStore(keys),
      { provide: UserStore, useValue: users },
      { provide: DateService, useValue: { currentDate: () => NOW } },
    ],
  });
  const storage = TestBed.inject(DocumentStorageService);
  const tracker = TestBed.inject(DocumentOwnershipTrackerService);
  for (const checksum of ['A', 'B']) await storage.downloadFileFrom(checksum, url(checksum), ann);
  await storage.downloadFileFrom('A', url('A'), bob);
  const cleanup = TestBed.inject(UserDataCleanupService);

  // The run is cut off at ann's only own file.
  let broken = true;
  host.fail('plugin:fs|remove', 'failed to remove path: data/B with error: Input/output error', (args) => broken && String(args['path']).endsWith('/data/B'));
  expect((await cleanup.cleanupInactiveUsers()).map((entry) => entry.user.id)).toEqual([2]);
  expect(known.get(1)?.dataCleanupPending).toBe(true);

  broken = false;
  expect((await cleanup.cleanupInactiveUsers()).map((entry) => entry.user.id)).toEqual([2]);

  const rows = tracker.documentOwnershipRepository();
  expect({
    files: host.files.list().filter((path) => path.startsWith('data/')),
    rows: [...(rows?.entries() ?? [])].map(([checksum, owners]) => [checksum, [...owners.entries()]]),
    keys: [...keys.entries.keys()].sort(),
    known: [...known.keys()],
  }).toEqual({
    files: ['data/', 'data/A'],
    rows: [['A', [['2_7', 1]]]],
    keys: ['2_7_favorites', '2_7_remote-identity', 'knownUsers'],
    known: [2],
  });
});
