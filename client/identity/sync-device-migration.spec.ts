import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { of, throwError } from 'rxjs';
import { describe, expect, it, vi } from 'vitest';

import { DeviceStore } from '../core/device/device.store';
import { LoggerService } from '../core/logging/logger.service';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import type { SyncDevice } from '../core/user/user';
import { UserStore } from '../core/user/user.store';
import { SyncDeviceMigration } from './sync-device-migration';

const legacy: SyncDevice = { syncSecret: 'old', serverUrl: 'sync.tamor-sync.test', registrationPassword: 'reg', id: 4 };

interface Case {
  name: string;
  registration?: SyncDevice;
  deviceIdCode?: string;
  ready?: boolean;
  /** The user store ended its first load without the users. */
  usersUnread?: boolean;
  reply?: unknown;
  /** The request fails in the transport. */
  fails?: boolean;
  posts: number;
  stored: SyncDevice[];
  secretsForUsers: string[];
  logs: string[];
}

const CASES: Case[] = [
  { name: 'a registration of this client', registration: { ...legacy, migratedToLink5Device: true }, posts: 0, stored: [], secretsForUsers: [], logs: ['debug Device already migrated. Skipping migration!'] },
  { name: 'no registration', posts: 0, stored: [], secretsForUsers: [], logs: ['error Missing personalization. Skipping migration!'] },
  { name: 'no device id', registration: legacy, deviceIdCode: '', posts: 0, stored: [], secretsForUsers: [], logs: ['error Missing personalization. Skipping migration!'] },
  {
    name: 'the same secret back',
    registration: legacy,
    reply: { success: true, result: 'old' },
    posts: 1,
    stored: [{ ...legacy, migratedToLink5Device: true }],
    secretsForUsers: [],
    logs: ['debug URL: https://sync.tamor-sync.test/capsules/syncmanager/backend/tamorlinkclient/migrateInconsistentDevice', 'debug Migrating sync devices...'],
  },
  {
    name: 'a new secret',
    registration: legacy,
    reply: { success: true, result: 'new' },
    posts: 1,
    stored: [{ ...legacy, syncSecret: 'new', migratedToLink5Device: true }],
    secretsForUsers: ['new'],
    logs: [
      'debug URL: https://sync.tamor-sync.test/capsules/syncmanager/backend/tamorlinkclient/migrateInconsistentDevice',
      'debug Migrating sync devices...',
      'debug Updating sync secret for all users',
    ],
  },
  {
    name: 'a refusal',
    registration: legacy,
    reply: { success: false, backendError: 'nope' },
    posts: 1,
    stored: [],
    secretsForUsers: [],
    logs: ['debug URL: https://sync.tamor-sync.test/capsules/syncmanager/backend/tamorlinkclient/migrateInconsistentDevice', 'error Migration failed'],
  },
  {
    name: 'a transport failure',
    registration: legacy,
    fails: true,
    posts: 1,
    stored: [],
    secretsForUsers: [],
    logs: ['debug URL: https://sync.tamor-sync.test/capsules/syncmanager/backend/tamorlinkclient/migrateInconsistentDevice', 'error An error occurred while migration'],
  },
  { name: 'a stored address that is no host name', registration: { ...legacy, serverUrl: 'evil.test/x?' }, posts: 0, stored: [], secretsForUsers: [], logs: ['error An error occurred while migration'] },
  { name: 'users that could not be read', registration: legacy, usersUnread: true, posts: 0, stored: [], secretsForUsers: [], logs: ['error An error occurred while migration'] },
  ...[{}, { result: '' }, { result: null }, { result: { syncSecret: 'new' } }, { result: 4711 }].map((reply) => ({
    name: `a success with ${JSON.stringify(reply)}`,
    registration: legacy,
    reply: { success: true, ...reply },
    posts: 1,
    stored: [],
    secretsForUsers: [],
    logs: ['debug URL: https://sync.tamor-sync.test/capsules/syncmanager/backend/tamorlinkclient/migrateInconsistentDevice', 'error Migration failed'],
  })),
  { name: 'stores that never get ready', registration: legacy, ready: false, posts: 0, stored: [], secretsForUsers: [], logs: ['error An error occurred while migration'] },
];

describe('SyncDeviceMigration', () => {
  it.each(CASES)('with $name', async ({ registration, deviceIdCode = 'device-1', ready = true, usersUnread, reply, fails, posts, stored, secretsForUsers, logs }) => {
    vi.useFakeTimers();
    const records: unknown[][] = [];
    const log = (level: string) => (...args: unknown[]) => void records.push([level, ...args]);
    const written: SyncDevice[] = [];
    const secrets: string[] = [];
    const post = vi.fn(() => (fails ? throwError(() => new Error('HTTP 500 Internal Server Error')) : of(reply)));
    TestBed.configureTestingModule({
      providers: [
        { provide: LoggerService, useValue: { debug: log('debug'), error: log('error') } },
        { provide: SyncHttpService, useValue: { doPostRequest: post } },
        {
          provide: DeviceStore,
          useValue: {
            initialized: signal(ready),
            deviceIdCode: signal(deviceIdCode),
            preRegisteredSyncDevice: signal(registration),
            setPreRegisteredDevice: async (record: SyncDevice) => void written.push(record),
          },
        },
        {
          provide: UserStore,
          useValue: {
            initialized: signal(true),
            currentUser: signal(usersUnread ? undefined : null),
            updateKnownUsersSyncSecrets: async (secret: string) => void secrets.push(secret),
          },
        },
      ],
    });

    const done = TestBed.inject(SyncDeviceMigration).migrateSyncDevices();
    await vi.advanceTimersByTimeAsync(1100);
    await done;
    vi.useRealTimers();

    expect(post).toHaveBeenCalledTimes(posts);
    if (posts) expect(post.mock.calls[0]).toEqual([expect.any(String), { syncSecret: 'old', syncDeviceIdCode: 'device-1' }]);
    expect([written, secrets]).toEqual([stored, secretsForUsers]);
    expect(records.map(([level, , text]) => `${level} ${text}`)).toEqual(logs);
    expect(records.every((record) => record[1] === 'SyncDeviceMigration')).toBe(true);
    expect(JSON.stringify(records)).not.toMatch(/"old"|"new"/);
  });
});
