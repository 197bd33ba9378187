import { signal } from '@angular/core';
import { of } from 'rxjs';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { DeviceStore } from '../core/device/device.store';
import { DialogService } from '../core/dialogs/dialog.service';
import { LoggerService } from '../core/logging/logger.service';
import { AppInfosService } from '../core/platform/app-infos.service';
import { RecordingLogger } from '../testing/recording-logger';
import { provideTextsAsKeys } from '../testing/texts-as-keys';
import { AboutPage } from './about/about.page';
import { CleanUpDataService, WipeFailedError } from './cleanup-system/clean-up-data.service';
import { CleanupSystemPage } from './cleanup-system/cleanup-system.page';
import { CleanUpFilesService } from '../core/clean-up/clean-up-files.service';
import { RELOAD_CLIENT } from '../core/startup/reload-client.token';
import { StorageWriteBlock } from '../core/storage/storage-write-block';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import { UserStore } from '../core/user/user.store';
import { DossierStore } from '../documents/dossiers/dossier.store';
import { FavoritesStore } from '../documents/favorites/favorites.store';
import { DocumentOwnershipTrackerService } from '../documents/ownership/document-ownership-tracker.service';
import { GeolocationService } from '../geolocation/geolocation.service';
import { RideStore } from '../geolocation/ride.store';
import { RESTART_AT_ROOT } from '../sync/stolen/restart-at-root.token';
import { SynchronizationService } from '../sync/synchronization.service';

const settle = async (fixture: { detectChanges(): void; whenStable(): Promise<unknown> }) => {
  for (let i = 0; i < 3; i++) {
    fixture.detectChanges();
    await fixture.whenStable();
  }
};

describe('the about page', () => {
  it.each([
    { build: '63', lines: ['Tamor|Link aboutPage.version: 1.1.2', 'aboutPage.build: 63'] },
    { build: undefined, lines: ['Tamor|Link aboutPage.version: 1.1.3'] },
  ])('shows the build line only with a build ($build)', async ({ build, lines }) => {
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        provideTextsAsKeys({ en: { aboutPage: { copyright: '&copy; {{year}} <b>Tamor</b>' } } }),
        { provide: AppInfosService, useValue: { getAppInfos: async () => ({ name: 'Tamor|Link', id: 'x', version: build ? '1.1.2' : '1.1.3', build }) } },
        { provide: DeviceStore, useValue: { deviceIdCode: signal('dev-7'), languageInfo: signal({ languageCode: 'de', languageTag: 'de-DE' }) } },
        { provide: LoggerService, useValue: new RecordingLogger() },
      ],
    });
    const fixture = TestBed.createComponent(AboutPage);
    await settle(fixture);
    const page = fixture.nativeElement as HTMLElement;
    const text = (css: string) => page.querySelector(css)?.textContent?.replace(/\s+/g, ' ').trim();

    expect([...page.querySelectorAll('.about-version p')].map((p) => p.textContent!.trim())).toEqual(lines);
    expect(page.querySelector('.about-copyright .copyright-line')?.innerHTML).toBe(`© ${new Date().getFullYear()} <b>Tamor</b>`);
    expect([text('.about-device-code'), text('.about-device-language')]).toEqual(['aboutPage.deviceCode: dev-7', 'aboutPage.deviceLanguage: de']);
    expect(page.querySelector('.about-licenses')?.getAttribute('href')).toBe('/settings/licenses');
  });
});

describe('the clean-up page', () => {
  let counts: { favorites: number; dossiers: number; bookmarks: number };
  let runConfirmedAction: ReturnType<typeof vi.fn>;
  let infoAlert: ReturnType<typeof vi.fn>;
  let wipeDevice: ReturnType<typeof vi.fn>;
  let reload: ReturnType<typeof vi.fn>;

  function render() {
    TestBed.configureTestingModule({
      providers: [
        provideTextsAsKeys(),
        {
          provide: CleanUpDataService,
          useValue: {
            favoritesCount: signal(counts.favorites),
            dossiersCount: signal(counts.dossiers),
            bookmarksCount: signal(counts.bookmarks),
            removeAllFavorites: vi.fn().mockRejectedValue(new Error('No user profile')),
            removeAllDossiers: vi.fn(),
            wipeDevice,
          },
        },
        { provide: DialogService, useValue: { runConfirmedAction, infoAlert } },
        { provide: LoggerService, useValue: new RecordingLogger() },
        { provide: RELOAD_CLIENT, useValue: reload },
      ],
    });
    const fixture = TestBed.createComponent(CleanupSystemPage);
    fixture.detectChanges();
    return fixture;
  }
  const enabled = (fixture: ReturnType<typeof render>) =>
    ['favorites', 'dossiers', 'everything'].map((box) => !(fixture.nativeElement.querySelector(`[data-box="${box}"] ion-button`) as { disabled: boolean }).disabled);

  beforeEach(() => {
    counts = { favorites: 0, dossiers: 0, bookmarks: 0 };
    runConfirmedAction = vi.fn(async (_text: string, _button: string, _busy: string, action: () => Promise<unknown>) => action());
    infoAlert = vi.fn().mockResolvedValue(undefined);
    wipeDevice = vi.fn().mockResolvedValue(undefined);
    reload = vi.fn();
  });

  it.each([
    { given: { favorites: 0, dossiers: 0, bookmarks: 0 }, expected: [false, false, true] },
    { given: { favorites: 2, dossiers: 0, bookmarks: 0 }, expected: [true, false, true] },
    { given: { favorites: 0, dossiers: 1, bookmarks: 0 }, expected: [false, true, true] },
    { given: { favorites: 0, dossiers: 0, bookmarks: 3 }, expected: [false, true, true] },
  ])('enables the buttons for the counts $given', ({ given, expected }) => {
    counts = given;
    const fixture = render();
    expect(enabled(fixture)).toEqual(expected);
    const shown = [...fixture.nativeElement.querySelectorAll('.cleanup-count-value')].map((n: Element) => Number(n.textContent));
    expect(shown).toEqual([given.favorites, given.dossiers, given.bookmarks]);
  });

  it('asks with the texts of each action', async () => {
    const page = render().componentInstance;
    await page.removeFavorites();
    await page.removeDossiers();
    await page.removeEverything();
    expect(runConfirmedAction.mock.calls.map((call) => call.slice(0, 3))).toEqual([
      ['settingsPage.cleanupSystem.confirmRemoveFavoritesText', 'settingsPage.cleanupSystem.confirmRemoveFavoritesButton', 'settingsPage.cleanupSystem.removeFavorites'],
      ['settingsPage.cleanupSystem.confirmRemoveDossiersText', 'settingsPage.cleanupSystem.confirmRemoveDossiersButton', 'settingsPage.cleanupSystem.removeDossiersAndBookmarks'],
      ['settingsPage.cleanupSystem.confirmCleanUpAppText', 'settingsPage.cleanupSystem.confirmCleanUpAppButton', 'settingsPage.cleanupSystem.removeAllDataAndFiles'],
    ]);
    // Favourites without a user fail quietly.
    expect(infoAlert).not.toHaveBeenCalled();
  });

  it.each([
    { failure: new WipeFailedError('settingsPage.cleanupSystem.dePersonalizeDeviceFailed', false), key: 'settingsPage.cleanupSystem.dePersonalizeDeviceFailed', reloads: 0 },
    { failure: new WipeFailedError('settingsPage.cleanupSystem.localCleanupStoppedAtFiles', true), key: 'settingsPage.cleanupSystem.localCleanupStoppedAtFiles', reloads: 1 },
    { failure: new Error('unexpected'), key: 'settingsPage.cleanupSystem.dePersonalizeDeviceFailed', reloads: 0 },
  ])('shows $key when the wipe stops, then reloads $reloads times', async ({ failure, key, reloads }) => {
    wipeDevice.mockRejectedValue(failure);
    await render().componentInstance.removeEverything();
    expect(infoAlert).toHaveBeenCalledExactlyOnceWith(key);
    expect(reload).toHaveBeenCalledTimes(reloads);
  });

  it('shows nothing when the wipe is not confirmed', async () => {
    runConfirmedAction.mockResolvedValue(undefined);
    await render().componentInstance.removeEverything();
    expect([wipeDevice.mock.calls.length, infoAlert.mock.calls.length]).toEqual([0, 0]);
  });
});

describe('a wipe from the clean-up page that stops part way', () => {
  it.each([
    { step: 'the ownership database', failing: 'ownership', done: [], key: 'settingsPage.cleanupSystem.localCleanupStoppedAtOwnership' },
    { step: 'the files', failing: 'files', done: ['ownership'], key: 'settingsPage.cleanupSystem.localCleanupStoppedAtFiles' },
    { step: 'the keys', failing: 'keys', done: ['ownership', 'files'], key: 'settingsPage.cleanupSystem.localCleanupStoppedAtKeys' },
  ])('at $step tells what is left, logs the cause and reloads the page that has its storage closed', async ({ failing, done, key }) => {
    const deleted: string[] = [];
    const deletion = (name: string) => async () => {
      if (name === failing) throw new Error('file in use');
      deleted.push(name);
    };
    const logger = new RecordingLogger();
    const reload = vi.fn();
    const restartAtRoot = vi.fn();
    const infoAlert = vi.fn().mockResolvedValue(undefined);
    TestBed.configureTestingModule({
      providers: [
        provideTextsAsKeys(),
        { provide: FavoritesStore, useValue: { favorites: signal([]) } },
        { provide: DossierStore, useValue: { dossiers: signal([]) } },
        { provide: UserStore, useValue: { currentUser: signal({ syncDevice: { serverUrl: 'sync.tamor-sync.test', syncSecret: 's' } }) } },
        { provide: SyncHttpService, useValue: { doPostRequest: () => of({ success: true, data: 'ok' }) } },
        { provide: DocumentOwnershipTrackerService, useValue: { clearDocumentOwnership: deletion('ownership') } },
        { provide: CleanUpFilesService, useValue: { deleteAllFiles: deletion('files'), removeAllStorageKeys: deletion('keys') } },
        { provide: RideStore, useValue: { haltRecording: () => undefined } },
        { provide: GeolocationService, useValue: { haltUntilReload: async () => undefined } },
        { provide: SynchronizationService, useValue: { cancelForWipe: async () => true } },
        { provide: DialogService, useValue: { runConfirmedAction: (_t: string, _b: string, _busy: string, action: () => Promise<unknown>) => action(), infoAlert } },
        { provide: LoggerService, useValue: logger },
        { provide: RELOAD_CLIENT, useValue: reload },
        { provide: RESTART_AT_ROOT, useValue: restartAtRoot },
      ],
    });
    const page = TestBed.runInInjectionContext(() => new CleanupSystemPage());

    await page.removeEverything();

    expect(deleted).toEqual(done);
    expect(infoAlert).toHaveBeenCalledExactlyOnceWith(key);
    expect(logger.entries.filter((entry) => entry.level === 'error').map((entry) => [entry.context, (entry.data as Error).message])).toEqual([
      ['DeviceWipeService', 'file in use'],
    ]);
    expect(TestBed.inject(StorageWriteBlock).isBlocked).toBe(true);
    expect([reload.mock.calls.length, restartAtRoot.mock.calls.length]).toEqual([1, 0]);
    expect(infoAlert.mock.invocationCallOrder[0]).toBeLessThan(reload.mock.invocationCallOrder[0]);
  });
});
