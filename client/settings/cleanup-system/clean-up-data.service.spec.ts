import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Observable, of, throwError } from 'rxjs';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { LoggerService } from '../../core/logging/logger.service';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import { UserStore } from '../../core/user/user.store';
import { DossierStore } from '../../documents/dossiers/dossier.store';
import { FavoritesStore } from '../../documents/favorites/favorites.store';
import { DeviceWipeService } from '../../sync/stolen/device-wipe.service';
import { RESTART_AT_ROOT } from '../../sync/stolen/restart-at-root.token';
import { RecordingLogger } from '../../testing/recording-logger';
import { CleanUpDataService, WipeFailedError } from './clean-up-data.service';

const SECRET = 'sync-secret-4711';

let steps: string[];
let favorites: ReturnType<typeof signal<readonly string[] | undefined>>;
let dossiers: ReturnType<typeof signal<readonly { dossierItems: readonly unknown[] }[]>>;
let user: ReturnType<typeof signal<unknown>>;
let reply: () => Observable<unknown>;
let logger: RecordingLogger;
let failAt: string | undefined;

function service(): CleanUpDataService {
  const step = (name: string) => async () => {
    steps.push(name);
    if (name === failAt) throw new Error(`${name} failed`);
  };
  TestBed.configureTestingModule({
    providers: [
      { provide: FavoritesStore, useValue: { favorites, removeAllFavorites: step('removeAllFavorites') } },
      { provide: DossierStore, useValue: { dossiers, removeAllDossiers: step('removeAllDossiers') } },
      { provide: UserStore, useValue: { currentUser: user } },
      {
        provide: SyncHttpService,
        useValue: { doPostRequest: (url: string, fields: unknown) => (steps.push(`post ${url} ${JSON.stringify(fields)}`), reply()) },
      },
      { provide: DeviceWipeService, useValue: { wipeLocalData: step('wipeLocalData') } },
      { provide: RESTART_AT_ROOT, useValue: () => steps.push('restart') },
      { provide: LoggerService, useValue: logger },
    ],
  });
  return TestBed.inject(CleanUpDataService);
}

beforeEach(() => {
  steps = [];
  favorites = signal<readonly string[] | undefined>(['a', 'b']);
  dossiers = signal<readonly { dossierItems: readonly unknown[] }[]>([{ dossierItems: [1, 2] }, { dossierItems: [] }, { dossierItems: [3] }]);
  user = signal<unknown>({ syncDevice: { serverUrl: 'sync.tamor-sync.test', syncSecret: SECRET } });
  reply = () => of({ success: true, data: 'ok' });
  logger = new RecordingLogger();
  failAt = undefined;
});

describe('CleanUpDataService', () => {
  it('counts favourites, folders and their bookmarks as the stores change', () => {
    const data = service();
    expect([data.favoritesCount(), data.dossiersCount(), data.bookmarksCount()]).toEqual([2, 3, 3]);
    favorites.set(undefined);
    dossiers.set([]);
    expect([data.favoritesCount(), data.dossiersCount(), data.bookmarksCount()]).toEqual([0, 0, 0]);
  });

  describe('dePersonalizeDevice', () => {
    it('posts only the sync secret to the user server', async () => {
      await expect(service().dePersonalizeDevice()).resolves.toBe(true);
      expect(steps).toEqual([
        `post https://sync.tamor-sync.test/capsules/syncmanager/backend/syncregisterng/dePersonalizeDevice ${JSON.stringify({ syncSecret: SECRET })}`,
      ]);
    });

    it.each([
      { case: 'success false', answer: () => of({ success: false, data: 'ok' }) },
      { case: 'result "ok" without data', answer: () => of({ success: true, result: 'ok' }) },
      { case: 'data other than "ok"', answer: () => of({ success: true, data: 'no' }) },
      { case: 'no JSON object', answer: () => of('<html>') },
      { case: 'an HTTP 500', answer: () => throwError(() => new Error('HTTP 500 Internal Server Error')) },
      { case: 'the stall limit', answer: () => throwError(() => new Error('request stalled')) },
    ])('is false, never failing, for $case', async ({ answer }) => {
      reply = answer;
      await expect(service().dePersonalizeDevice()).resolves.toBe(false);
      expect(JSON.stringify(logger.entries)).not.toContain(SECRET);
    });

    it.each([
      { case: 'no current user', current: undefined },
      { case: 'no sync secret', current: { syncDevice: { serverUrl: 'sync.tamor-sync.test', syncSecret: '' } } },
    ])('is false without asking for $case', async ({ current }) => {
      user.set(current);
      await expect(service().dePersonalizeDevice()).resolves.toBe(false);
      expect(steps).toEqual([]);
    });
  });

  describe('wipeDevice', () => {
    const post = (list: string[]) => list.filter((s) => !s.startsWith('post'));

    it('asks the server, wipes the device, and restarts at the root, in this order', async () => {
      await service().wipeDevice();
      expect(post(steps)).toEqual(['wipeLocalData', 'restart']);
      expect(steps[0]).toMatch(/^post /);
    });

    it('deletes nothing when the server refuses', async () => {
      reply = () => of({ success: false });
      const failed = service().wipeDevice();
      await expect(failed).rejects.toBeInstanceOf(WipeFailedError);
      await expect(failed).rejects.toMatchObject({ messageKey: 'settingsPage.cleanupSystem.dePersonalizeDeviceFailed' });
      expect(post(steps)).toEqual([]);
    });

    it('stops at a failed deletion without blaming the network and without a restart, and asks for a reload', async () => {
      failAt = 'wipeLocalData';
      await expect(service().wipeDevice()).rejects.toMatchObject({ messageKey: 'settingsPage.cleanupSystem.localCleanupStoppedAtOwnership', reloads: true });
      expect(post(steps)).toEqual(['wipeLocalData']);
    });

    it('runs again in full after a failed one', async () => {
      failAt = 'wipeLocalData';
      const data = service();
      await data.wipeDevice().catch(() => undefined);
      failAt = undefined;
      await data.wipeDevice();
      expect(post(steps)).toEqual(['wipeLocalData', 'wipeLocalData', 'restart']);
    });
  });

  it('hands the removals to the stores, and passes their failure on', async () => {
    const data = service();
    await data.removeAllDossiers();
    failAt = 'removeAllFavorites';
    await expect(data.removeAllFavorites()).rejects.toThrow('removeAllFavorites failed');
    expect(steps).toEqual(['removeAllDossiers', 'removeAllFavorites']);
  });
});
