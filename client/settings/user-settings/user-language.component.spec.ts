import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { TranslocoService } from '@jsverse/transloco';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { ToastService } from '../../core/dialogs/toast.service';
import { LoggerService } from '../../core/logging/logger.service';
import { UserStore } from '../../core/user/user.store';
import { SynchronizationService } from '../../sync/synchronization.service';
import { RecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { UserLanguageComponent } from './user-language.component';

const CHANGED = 'settingsPage.userSettings.languageSuccessfullyChangedSyncStarted';

let userLang: ReturnType<typeof signal<string | undefined>>;
let changeUserLanguageOnServer: ReturnType<typeof vi.fn>;
let startSynchronizationAfterCurrent: ReturnType<typeof vi.fn>;
let toasts: { showSuccessMessage: ReturnType<typeof vi.fn>; showErrorMessage: ReturnType<typeof vi.fn> };

function create(lang: string | undefined = 'en') {
  userLang = signal(lang);
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys({
        en: { settingsPage: { userSettings: { languageSuccessfullyChangedSyncStarted: 'Language changed.', languageChangeFailed: 'Not changed.' } } },
        de: { settingsPage: { userSettings: { languageSuccessfullyChangedSyncStarted: 'Sprache geändert.' } } },
      }),
      { provide: UserStore, useValue: { userLang, changeUserLanguageOnServer } },
      { provide: SynchronizationService, useValue: { startSynchronizationAfterCurrent } },
      { provide: ToastService, useValue: toasts },
      { provide: LoggerService, useValue: new RecordingLogger() },
    ],
  });
  const fixture = TestBed.createComponent(UserLanguageComponent);
  fixture.detectChanges();
  return fixture.componentInstance;
}

beforeEach(() => {
  changeUserLanguageOnServer = vi.fn();
  startSynchronizationAfterCurrent = vi.fn().mockResolvedValue('success');
  toasts = { showSuccessMessage: vi.fn().mockResolvedValue(undefined), showErrorMessage: vi.fn().mockResolvedValue(undefined) };
});

describe('the language choice', () => {
  it.each([
    [undefined, 'en'],
    ['en', 'en'],
    ['de', 'de'],
    ['de_CH', 'de'],
    ['fr', 'en'],
  ])("preselects the interface's language for the user's %j: %s", (lang, shown) => {
    expect(create(lang).language()).toBe(shown);
  });

  it('follows the user when the run brings a new language', () => {
    const component = create('en');
    userLang.set('de');
    expect(component.language()).toBe('de');
  });

  it('accepted: starts a run without waiting, toasts in the chosen language for 4 s, and unlocks', async () => {
    changeUserLanguageOnServer.mockResolvedValue(true);
    startSynchronizationAfterCurrent.mockReturnValue(new Promise(() => undefined));
    const component = create('en');
    const load = vi.spyOn(TestBed.inject(TranslocoService), 'load');
    const chosen = component.choose('de');
    expect(component.pending()).toBe(true);
    await chosen;

    expect(changeUserLanguageOnServer).toHaveBeenCalledExactlyOnceWith('de');
    expect(startSynchronizationAfterCurrent).toHaveBeenCalledOnce();
    expect(load).toHaveBeenCalledWith('de');
    expect(toasts.showSuccessMessage).toHaveBeenCalledExactlyOnceWith('Sprache geändert.', undefined, 4000);
    expect([component.language(), component.pending()]).toEqual(['de', false]);
  });

  it('accepted, but another run got in first: the refused start is caught and the toast stays', async () => {
    changeUserLanguageOnServer.mockResolvedValue(true);
    startSynchronizationAfterCurrent.mockRejectedValue(new Error('Synchronization is already running'));
    const component = create('en');
    await component.choose('de');
    expect(toasts.showSuccessMessage).toHaveBeenCalledOnce();
    expect(toasts.showErrorMessage).not.toHaveBeenCalled();
  });

  it.each([
    { case: 'refused', answer: () => Promise.resolve(false) },
    { case: 'thrown', answer: () => Promise.reject(new Error('HTTP 500')) },
  ])('$case: goes back, shows the error, starts no run, unlocks', async ({ answer }) => {
    changeUserLanguageOnServer.mockImplementation(answer);
    const component = create('en');
    await component.choose('de');

    expect([component.language(), component.pending()]).toEqual(['en', false]);
    expect(toasts.showErrorMessage).toHaveBeenCalledExactlyOnceWith('Not changed.');
    expect(startSynchronizationAfterCurrent).not.toHaveBeenCalled();
    expect(toasts.showSuccessMessage).not.toHaveBeenCalled();
  });

  it('sends nothing for the language already chosen, or while a change is pending', async () => {
    let answer: (accepted: boolean) => void = () => undefined;
    changeUserLanguageOnServer.mockReturnValue(new Promise<boolean>((resolve) => (answer = resolve)));
    const component = create('en');
    await component.choose('en');
    const first = component.choose('de');
    await component.choose('en');
    answer(true);
    await first;
    expect(changeUserLanguageOnServer).toHaveBeenCalledOnce();
  });
});
