import { Injectable, computed, inject } from '@angular/core';

import { DialogService } from '../core/dialogs/dialog.service';
import { CloseAppService } from '../core/window/close-app.service';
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
  private readonly closeApp = inject(CloseAppService);

  private readonly knowledgeItem: SettingsMenuItem = { titleKey: 'pageHeader.subscribeKnowledge', url: '/settings/subscribe-knowledge' };
  private readonly pageItems: readonly SettingsMenuItem[] = [
    { titleKey: 'pageHeader.syncReports', url: '/settings/sync-reports' },
    { titleKey: 'pageHeader.cleanupSystem', url: '/settings/cleanup-system' },
    { titleKey: 'pageHeader.userSettings', url: 'user-settings' },
    { titleKey: 'pageHeader.changePassword', url: 'change-password' },
    { titleKey: 'pageHeader.help', url: 'help' },
    { titleKey: 'pageHeader.about', url: 'about' },
  ];
  private readonly logoutItem: SettingsMenuItem = {
    titleKey: 'pageHeader.logout',
    titleCss: 'danger',
    click: () => this.logout(),
  };
  private readonly closeItem: SettingsMenuItem = {
    titleKey: 'closeApp.title',
    // A failed close leaves the window open; there is nothing more to say.
    click: () => this.closeApp.closeApp().catch(() => undefined),
  };

  readonly settingsItems = computed<readonly SettingsMenuItem[]>(() => {
    const options = this.identity.options();
    const multiUser = options.multiUserSupportAvailable === true && options.multiUserSupportEnabled === true;
    return [
      ...(this.identity.hasKnowledge() ? [this.knowledgeItem] : []),
      ...this.pageItems,
      ...(multiUser ? [this.logoutItem] : []),
      ...(this.closeApp.canCloseApp ? [this.closeItem] : []),
    ];
  });

  private async logout(): Promise<void> {
    const confirmed = await this.dialogs.confirmAlertWithTitle('logout.confirmTitle', 'logout.confirmMessage', 'logout.confirmButton');
    if (!confirmed) return;
    // The frame shows the login once the user is gone; a failed sign-out leaves the user signed in.
    await this.loginService.signOut().catch(() => undefined);
  }
}
