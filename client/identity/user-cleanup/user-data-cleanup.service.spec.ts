import { TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it } from 'vitest';

import { DateService } from '../../core/clock/date.service';
import { LoggerService } from '../../core/logging/logger.service';
import type { User } from '../../core/user/user';
import type { UserProfile } from '../../core/user/user-profile';
import { UserStore } from '../../core/user/user.store';
import { DocumentStorageService } from '../../documents/storage/document-storage.service';
import { RecordingLogger } from '../../testing/recording-logger';
import type { RemoteIdentity } from '../identity.model';
import { deletionDate, inactivityLimit, lastActivity, showDeletionWarning } from './inactive-user';
import { UserDataCleanupService } from './user-data-cleanup.service';
import { UserDeletions } from './user-deletions';
import { UserScopeDataService } from './user-scope-data.service';

// Local time of the pinned zone (Europe/Berlin): summer time starts on 29 March 2026.
const NOW = new Date(2026, 3, 20, 9, 30);
const daysAgo = (days: number) => new Date(2026, 3, 20 - days, 9, 30);
const identity = (days: unknown): RemoteIdentity => ({ options: { daysUntilUserIsConsideredInactive: days as number } });
const key = (scope: UserProfile) => `${scope.userId}_${scope.customerId}`;

describe('the dates of an inactive user', () => {
  it.each([
    ['only the login', { lastLoginAt: '2026-04-01T08:00:00.000Z' }, '2026-04-01T08:00:00.000Z'],
    ['only the synchronisation, to the second', { syncDevice: { lastSyncTime: new Date('2026-04-02T08:00:05.750Z') } }, '2026-04-02T08:00:05.000Z'],
    ['a stored synchronisation text', { syncDevice: { lastSyncTime: '2026-04-02T08:00:05Z' as unknown as Date } }, '2026-04-02T08:00:05.000Z'],
    ['the later of both', { lastLoginAt: '2026-04-03T08:00:00Z', syncDevice: { lastSyncTime: new Date('2026-04-02T08:00:00Z') } }, '2026-04-03T08:00:00.000Z'],
    ['an unreadable login and a synchronisation', { lastLoginAt: 'yesterday', syncDevice: { lastSyncTime: new Date('2026-04-02T08:00:00Z') } }, '2026-04-02T08:00:00.000Z'],
    ['neither', { lastLoginAt: 'yesterday' }, undefined],
  ])('last activity from %s', (_, fields, expected) => {
    expect(lastActivity({ id: 1, ...fields } as User)?.toISOString()).toBe(expected);
  });

  it.each([
    ['no identity', [undefined], undefined],
    ['a limit of 0', [identity(0)], undefined],
    ['a negative limit', [identity(-5)], undefined],
    ['a text', [identity('30')], undefined],
    ['not a number', [identity(Number.NaN)], undefined],
    ['infinity', [identity(Number.POSITIVE_INFINITY)], undefined],
    ['two scopes of 60 and 30 days', [identity(60), identity(30)], 30],
    ['one scope without a limit', [identity(undefined), identity(45)], 45],
  ])('the limit with %s', (_, identities, expected) => {
    expect(inactivityLimit(identities)).toBe(expected);
  });

  it('counts calendar days at the same local time across the change to summer time', () => {
    expect(deletionDate(new Date(2026, 2, 20, 10, 0), 30)).toEqual(new Date(2026, 3, 19, 10, 0));
    expect(deletionDate(new Date(2026, 2, 20, 10, 0), undefined)).toBeUndefined();
  });

  it.each([
    ['15 days before', new Date(2026, 4, 5, 9, 29, 59), false],
    ['14 days before, to the minute', new Date(2026, 4, 6, 9, 30), true],
    ['the day after the notice began', new Date(2026, 4, 7, 9, 30), true],
  ])('the notice %s', (_, now, shown) => {
    expect(showDeletionWarning(new Date(2026, 4, 20, 9, 30), now)).toBe(shown);
    expect(showDeletionWarning(undefined, now)).toBe(false);
  });
});

interface World {
  known: Map<User['id'], User>;
  current: User | null;
  identities: Map<string, RemoteIdentity>;
  steps: string[];
  failing: Set<string>;
}

let world: World;
let logger: RecordingLogger;
let cleanup: UserDataCleanupService;

beforeEach(() => {
  world = { known: new Map(), current: null, identities: new Map(), steps: [], failing: new Set() };
  logger = new RecordingLogger();
  const step = async (name: string) => {
    world.steps.push(name);
    if (world.failing.has(name)) throw new Error(`${name} failed`);
  };
  const users = {
    knownUsers: () => world.known,
    currentUser: () => world.current,
    async updateKnownUser(user: User) {
      await step(`mark ${user.id}${user.dataCleanupPending ? ' pending' : ` login ${user.lastLoginAt}`}`);
      world.known.set(user.id, user);
    },
    async removeKnownUser(id: User['id']) {
      await step(`forget ${id}`);
      world.known.delete(id);
    },
  };
  TestBed.configureTestingModule({
    providers: [
      { provide: UserStore, useValue: users },
      { provide: DateService, useValue: { currentDate: () => NOW } },
      { provide: LoggerService, useValue: logger },
      { provide: DocumentStorageService, useValue: { removeFilesForUser: (scope: UserProfile) => step(`files ${key(scope)}`) } },
      {
        provide: UserScopeDataService,
        useValue: { getRemoteIdentity: async (scope: UserProfile) => world.identities.get(key(scope)), clear: (scope: UserProfile) => step(`keys ${key(scope)}`) },
      },
    ],
  });
  cleanup = TestBed.inject(UserDataCleanupService);
});

function knownUser(id: number, fields: Partial<User>, limit?: number): User {
  const user = { id, customerId: 7, ...fields } as User;
  world.known.set(id, user);
  if (limit !== undefined) world.identities.set(`${id}_7`, identity(limit));
  return user;
}

const listed = (entries: Awaited<ReturnType<UserDataCleanupService['cleanupInactiveUsers']>>) =>
  entries.map((entry) => [entry.user.id, entry.deletionDate?.toISOString(), entry.showDeletionWarning]);

describe('the clean-up of inactive users', () => {
  it.each([
    ['20 days ago: listed with the notice', 20, [[1, daysAgo(-10).toISOString(), true]], []],
    ['10 days ago: listed without notice', 10, [[1, daysAgo(-20).toISOString(), false]], []],
    ['31 days ago: deleted', 31, [], ['mark 1 pending', 'files 1_7', 'keys 1_7', 'forget 1']],
  ])('with a limit of 30 days and the last login %s', async (_, days, entries, steps) => {
    knownUser(1, { lastLoginAt: daysAgo(days).toISOString() }, 30);
    expect(listed(await cleanup.cleanupInactiveUsers())).toEqual(entries);
    expect(world.steps).toEqual(steps);
  });

  it('starts the waiting time of a user without any activity now', async () => {
    knownUser(1, {}, 30);
    expect(listed(await cleanup.cleanupInactiveUsers())).toEqual([[1, daysAgo(-30).toISOString(), false]]);
    expect([world.steps, world.known.get(1)?.lastLoginAt]).toEqual([[`mark 1 login ${NOW.toISOString()}`], NOW.toISOString()]);
  });

  it('never deletes or warns a user whose scopes have no stored identity', async () => {
    knownUser(1, { lastLoginAt: daysAgo(3000).toISOString() });
    expect(listed(await cleanup.cleanupInactiveUsers())).toEqual([[1, undefined, false]]);
    expect(world.steps).toEqual([]);
  });

  it('finishes a deletion left pending, whatever the dates say, scope by scope: files before keys, the user last', async () => {
    knownUser(1, { lastLoginAt: NOW.toISOString(), dataCleanupPending: true, customerProfiles: [{ customerId: 8 }, { customerId: 7 }] }, 365);
    expect(listed(await cleanup.cleanupInactiveUsers())).toEqual([]);
    expect(world.steps).toEqual(['files 1_7', 'files 1_8', 'keys 1_7', 'keys 1_8', 'forget 1']);
  });

  it('takes the smallest limit of the user\'s scopes', async () => {
    knownUser(1, { lastLoginAt: daysAgo(40).toISOString(), customerProfiles: [{ customerId: 8 }] }, 60);
    world.identities.set('1_8', identity(30));
    expect(listed(await cleanup.cleanupInactiveUsers())).toEqual([]);
    expect(world.steps).toEqual(['mark 1 pending', 'files 1_7', 'files 1_8', 'keys 1_7', 'keys 1_8', 'forget 1']);
  });

  it.each([
    ['the files', 'files 1_7', ['mark 1 pending', 'files 1_7']],
    ['the keys', 'keys 1_7', ['mark 1 pending', 'files 1_7', 'keys 1_7']],
    ['the known-user list', 'forget 1', ['mark 1 pending', 'files 1_7', 'keys 1_7', 'forget 1']],
  ])('a failure at %s stops that deletion, logs it, lists neither user 1 nor stops user 2; the next run finishes it', async (_, failing, stepsOfOne) => {
    knownUser(1, { lastLoginAt: daysAgo(31).toISOString() }, 30);
    knownUser(2, { lastLoginAt: daysAgo(1).toISOString() }, 30);
    world.failing.add(failing);

    expect(listed(await cleanup.cleanupInactiveUsers())).toEqual([[2, daysAgo(-29).toISOString(), false]]);
    expect(world.steps).toEqual(stepsOfOne);
    expect(logger.entries.map((entry) => [entry.level, entry.context, entry.text])).toEqual([['error', 'UserDataCleanupService', 'Could not clean up inactive user 1']]);

    world.failing.clear();
    world.steps = [];
    await cleanup.cleanupInactiveUsers();
    expect([world.steps, [...world.known.keys()]]).toEqual([['files 1_7', 'keys 1_7', 'forget 1'], [2]]);
  });

  it('lists a user whose identity cannot be read, without a date', async () => {
    knownUser(1, { lastLoginAt: daysAgo(1).toISOString() });
    TestBed.inject(UserScopeDataService).getRemoteIdentity = async () => {
      throw new Error('storage closed');
    };
    expect(listed(await cleanup.cleanupInactiveUsers())).toEqual([[1, undefined, false]]);
  });

  it('tells when a deletion under way has ended, failed or not', async () => {
    const user = knownUser(1, { lastLoginAt: daysAgo(31).toISOString() }, 30);
    world.failing.add('keys 1_7');
    const deletion = cleanup.deleteUser(user);
    const ended = TestBed.inject(UserDeletions).ended(1).then(() => world.steps.length);

    await expect(deletion).rejects.toThrow('keys 1_7 failed');
    expect(await ended).toBe(3);
    await expect(TestBed.inject(UserDeletions).ended(1)).resolves.toBeUndefined();
  });

  it.each([
    ['before the clean-up reaches the user', undefined, []],
    ['while the pending mark is stored', 'mark 1 pending', ['mark 1 pending']],
    ['while the files go', 'files 1_7', ['mark 1 pending', 'files 1_7']],
    ['while the keys go', 'keys 1_7', ['mark 1 pending', 'files 1_7', 'keys 1_7']],
  ])('a login that holds the user %s stops the deletion before its next step, noted, not as a failure', async (_, claimedAt, steps) => {
    knownUser(1, { lastLoginAt: daysAgo(31).toISOString() }, 30);
    const deletions = TestBed.inject(UserDeletions);
    const claimNow = () => deletions.claim(1);
    if (claimedAt === undefined) claimNow();
    const { updateKnownUser } = TestBed.inject(UserStore);
    const documents = TestBed.inject(DocumentStorageService);
    const scopes = TestBed.inject(UserScopeDataService);
    const claimingAt = <A extends unknown[]>(name: string, work: (...args: A) => Promise<void>) => async (...args: A) => {
      await work(...args);
      if (name === claimedAt) claimNow();
    };
    Object.assign(TestBed.inject(UserStore), { updateKnownUser: claimingAt('mark 1 pending', updateKnownUser) });
    documents.removeFilesForUser = claimingAt('files 1_7', documents.removeFilesForUser.bind(documents));
    scopes.clear = claimingAt('keys 1_7', scopes.clear.bind(scopes));

    expect(listed(await cleanup.cleanupInactiveUsers())).toEqual([]);
    expect(world.steps).toEqual(steps);
    expect(logger.entries.map((entry) => [entry.level, entry.text])).toEqual([['info', 'Stopped deleting the data of user 1: the user is signing in']]);
  });

  it('refuses to delete the current user and deletes nothing of it', async () => {
    const user = knownUser(1, { lastLoginAt: daysAgo(31).toISOString() }, 30);
    world.current = user;
    await expect(cleanup.deleteUser(user)).rejects.toThrow('The current user cannot be deleted.');
    expect(world.steps).toEqual([]);
  });
});
