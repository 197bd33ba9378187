import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { DialogService } from '../core/dialogs/dialog.service';
import { CloseAppService } from '../core/window/close-app.service';
import { IdentityStore } from '../identity/identity.store';
import { LoginService } from '../identity/login.service';
import { SettingsMenuService } from './settings-menu.service';

type Options = { multiUserSupportAvailable?: boolean; multiUserSupportEnabled?: boolean };

let options: ReturnType<typeof signal<Options>>;
let hasKnowledge: ReturnType<typeof signal<boolean>>;
let confirm: ReturnType<typeof vi.fn>;
let signOut: ReturnType<typeof vi.fn>;
let closeApp: ReturnType<typeof vi.fn>;
let menu: SettingsMenuService;

beforeEach(() => {
  options = signal<Options>({});
  hasKnowledge = signal(false);
  confirm = vi.fn();
  signOut = vi.fn().mockResolvedValue(undefined);
  closeApp = vi.fn().mockResolvedValue(undefined);
  TestBed.configureTestingModule({
    providers: [
      { provide: IdentityStore, useValue: { options, hasKnowledge } },
      { provide: DialogService, useValue: { confirmAlertWithTitle: confirm } },
      { provide: LoginService, useValue: { signOut } },
      { provide: CloseAppService, useValue: { canCloseApp: true, closeApp } },
    ],
  });
  menu = TestBed.inject(SettingsMenuService);
});

const PAGES = [
  ['pageHeader.syncReports', '/settings/sync-reports'],
  ['pageHeader.cleanupSystem', '/settings/cleanup-system'],
  ['pageHeader.userSettings', 'user-settings'],
  ['pageHeader.changePassword', 'change-password'],
  ['pageHeader.help', 'help'],
  ['pageHeader.about', 'about'],
];

const logout = () => menu.settingsItems().find((item) => item.titleKey === 'pageHeader.logout');

describe('the settings menu', () => {
  const cases: [Options, boolean][] = [
    [{}, false],
    [{ multiUserSupportAvailable: true }, false],
    [{ multiUserSupportEnabled: true }, false],
    [{ multiUserSupportAvailable: true, multiUserSupportEnabled: false }, false],
    [{ multiUserSupportAvailable: true, multiUserSupportEnabled: true }, true],
  ];
  it.each(cases)('with the identity options %o offers log-out: %s', (given, offered) => {
    options.set(given);
    expect(logout() !== undefined).toBe(offered);
  });

  it.each([
    { knowledge: false, multiUser: false, first: [], last: [['closeApp.title', undefined]] },
    { knowledge: true, multiUser: false, first: [['pageHeader.subscribeKnowledge', '/settings/subscribe-knowledge']], last: [['closeApp.title', undefined]] },
    {
      knowledge: true,
      multiUser: true,
      first: [['pageHeader.subscribeKnowledge', '/settings/subscribe-knowledge']],
      last: [
        ['pageHeader.logout', undefined],
        ['closeApp.title', undefined],
      ],
    },
  ])('lists its entries in order with knowledge $knowledge and multi-user $multiUser', ({ knowledge, multiUser, first, last }) => {
    hasKnowledge.set(knowledge);
    options.set({ multiUserSupportAvailable: multiUser, multiUserSupportEnabled: multiUser });
    expect(menu.settingsItems().map((item) => [item.titleKey, item.url])).toEqual([...first, ...PAGES, ...last]);
  });

  it('follows the knowledge pages as they change', () => {
    expect(menu.settingsItems()[0].titleKey).toBe('pageHeader.syncReports');
    hasKnowledge.set(true);
    expect(menu.settingsItems()[0].titleKey).toBe('pageHeader.subscribeKnowledge');
  });

  it('closes the application through its service, and a failed close shows nothing', async () => {
    const close = menu.settingsItems().find((item) => item.titleKey === 'closeApp.title')!;
    await close.click!();
    closeApp.mockRejectedValue(new Error('no window'));
    await expect(close.click!()).resolves.toBeUndefined();
    expect(closeApp).toHaveBeenCalledTimes(2);
  });

  it('shows log-out in the danger colour as an action, and follows the options as they change', () => {
    options.set({ multiUserSupportAvailable: true, multiUserSupportEnabled: true });
    expect([logout()?.titleCss, logout()?.url, typeof logout()?.click]).toEqual(['danger', undefined, 'function']);
    options.set({ multiUserSupportAvailable: true, multiUserSupportEnabled: false });
    expect(logout()).toBeUndefined();
  });

  describe('log-out', () => {
    beforeEach(() => options.set({ multiUserSupportAvailable: true, multiUserSupportEnabled: true }));

    it('asks first and signs out only when confirmed', async () => {
      confirm.mockResolvedValue(false);
      await logout()!.click!();
      expect(confirm).toHaveBeenCalledExactlyOnceWith('logout.confirmTitle', 'logout.confirmMessage', 'logout.confirmButton');
      expect(signOut).not.toHaveBeenCalled();

      confirm.mockResolvedValue(true);
      await logout()!.click!();
      expect(signOut).toHaveBeenCalledOnce();
    });

    it('shows nothing when the sign-out fails', async () => {
      confirm.mockResolvedValue(true);
      signOut.mockRejectedValue(new Error('no session'));
      await expect(logout()!.click!()).resolves.toBeUndefined();
      expect(confirm).toHaveBeenCalledOnce();
    });
  });
});
