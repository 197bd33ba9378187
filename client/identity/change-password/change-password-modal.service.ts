import { Injectable, effect, inject, untracked } from '@angular/core';
import { ModalController } from '../../core/ionic/ionic';

import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { LoggerService } from '../../core/logging/logger.service';
import { ChangePasswordModalComponent } from './change-password-modal.component';

const CONTEXT = 'ChangePasswordModalService';

/** Puts the change dialog in front of everything each time the server starts demanding a new password. */
@Injectable({ providedIn: 'root' })
export class ChangePasswordModalService {
  private readonly configuration = inject(ConfigurationStore);
  private readonly modals = inject(ModalController);
  private readonly logger = inject(LoggerService);
  private running = false;

  constructor() {
    let required = false;
    effect(() => {
      const now = this.configuration.passwordChangeRequired();
      const rose = now && !required;
      required = now;
      if (rose && !this.running) untracked(() => void this.run());
    });
  }

  private async run(): Promise<void> {
    this.running = true;
    try {
      // A failed refresh keeps the stored configuration, and the flag with it.
      await this.configuration.syncConfiguration().catch(() => undefined);
      if (!this.configuration.passwordChangeRequired()) return;
      if (!(await this.showDialog()) && !(await this.showDialog())) return;
      await this.configuration.syncConfiguration().catch(() => undefined);
    } finally {
      this.running = false;
    }
  }

  /** Resolves false when the dialog could not be shown. */
  private async showDialog(): Promise<boolean> {
    try {
      const modal = await this.modals.create({
        component: ChangePasswordModalComponent,
        cssClass: 'change-password-modal',
        backdropDismiss: false,
      });
      await modal.present();
      await modal.onDidDismiss();
      return true;
    } catch (error) {
      this.logger.error(CONTEXT, 'Could not show the password change dialog', error);
      return false;
    }
  }
}
