import { Injectable, computed, inject } from '@angular/core';

import { DialogService } from '../core/dialogs/dialog.service';
import { IdentityStore } from '../identity/identity.store';
import { LoginService } from '../identity/login.service';

export interface SettingsMenuItem {
  readonly titleKey: string;
  /** Absent for actions. */
  readonly url?: string;
  /** "danger" shows the entry in the danger colour. */
  readonly titleCss?: string;
  readonly click?: () => Promise<void>;
}

/** The entries of the settings menu, in their order. */
@Injectable({ providedIn: 'root' })
export class SettingsMenuService {
  private readonly identity = inject(IdentityStore);
  private readonly dialogs = inject(DialogService);
  private readonly loginService = inject(LoginService);

  private readonly userSettingsItem: SettingsMenuItem = { titleKey: 'pageHeader.userSettings', url: 'user-settings' };
  private readonly changePasswordItem: SettingsMenuItem = { titleKey: 'pageHeader.changePassword', url: 'change-password' };

  private readonly logoutItem: SettingsMenuItem = {
    titleKey: 'pageHeader.logout',
    titleCss: 'danger',
    click: () => this.logout(),
  };

  readonly settingsItems = computed<readonly SettingsMenuItem[]>(() => {
    const options = this.identity.options();
    const multiUser = options.multiUserSupportAvailable === true && options.multiUserSupportEnabled === true;
    const pages = [this.userSettingsItem, this.changePasswordItem];
    return multiUser ? [...pages, this.logoutItem] : pages;
  });

  private async logout(): Promise<void> {
    const confirmed = await this.dialogs.confirmAlertWithTitle('logout.confirmTitle', 'logout.confirmMessage', 'logout.confirmButton');
    if (!confirmed) return;
    // The frame shows the login once the user is gone; a failed sign-out leaves the user signed in.
    await this.loginService.signOut().catch(() => undefined);
  }
}
