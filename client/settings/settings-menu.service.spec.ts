import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { DialogService } from '../core/dialogs/dialog.service';
import { IdentityStore } from '../identity/identity.store';
import { LoginService } from '../identity/login.service';
import { SettingsMenuService } from './settings-menu.service';

type Options = { multiUserSupportAvailable?: boolean; multiUserSupportEnabled?: boolean };

let options: ReturnType<typeof signal<Options>>;
let confirm: ReturnType<typeof vi.fn>;
let signOut: ReturnType<typeof vi.fn>;
let menu: SettingsMenuService;

beforeEach(() => {
  options = signal<Options>({});
  confirm = vi.fn();
  signOut = vi.fn().mockResolvedValue(undefined);
  TestBed.configureTestingModule({
    providers: [
      { provide: IdentityStore, useValue: { options } },
      { provide: DialogService, useValue: { confirmAlertWithTitle: confirm } },
      { provide: LoginService, useValue: { signOut } },
    ],
  });
  menu = TestBed.inject(SettingsMenuService);
});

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

  it('always leads to the user settings and the password change, before log-out', () => {
    expect(menu.settingsItems().map((item) => [item.titleKey, item.url])).toEqual([
      ['pageHeader.userSettings', 'user-settings'],
      ['pageHeader.changePassword', 'change-password'],
    ]);
    options.set({ multiUserSupportAvailable: true, multiUserSupportEnabled: true });
    expect(menu.settingsItems().map((item) => item.titleKey)).toEqual(['pageHeader.userSettings', 'pageHeader.changePassword', 'pageHeader.logout']);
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
