import { signal } from '@angular/core';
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
    { failure: new WipeFailedError('settingsPage.cleanupSystem.dePersonalizeDeviceFailed'), key: 'settingsPage.cleanupSystem.dePersonalizeDeviceFailed' },
    { failure: new WipeFailedError('settingsPage.cleanupSystem.localCleanupFailed'), key: 'settingsPage.cleanupSystem.localCleanupFailed' },
  ])('shows $key when the wipe stops', async ({ failure, key }) => {
    wipeDevice.mockRejectedValue(failure);
    await render().componentInstance.removeEverything();
    expect(infoAlert).toHaveBeenCalledExactlyOnceWith(key);
  });

  it('shows nothing when the wipe is not confirmed', async () => {
    runConfirmedAction.mockResolvedValue(undefined);
    await render().componentInstance.removeEverything();
    expect([wipeDevice.mock.calls.length, infoAlert.mock.calls.length]).toEqual([0, 0]);
  });
});
