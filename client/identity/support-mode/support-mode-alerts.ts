import { Injectable, inject } from '@angular/core';
import { AlertController } from '../../core/ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';

import type { TextParams } from '../../core/dialogs/dialog.service';

// The support texts list what is transmitted line by line: this class keeps their line breaks.
const CSS_CLASS = ['confirmation-alert', 'support-mode-alert'];

/** The alerts of support mode; every text is a text key. */
@Injectable({ providedIn: 'root' })
export class SupportModeAlerts {
  private readonly alerts = inject(AlertController);
  private readonly texts = inject(TranslocoService);

  /** A message with one "OK" button; resolves once it is closed. */
  async notice(headerKey: string, messageKey: string, params: TextParams = {}): Promise<void> {
    const alert = await this.alerts.create({
      cssClass: CSS_CLASS,
      header: this.texts.translate(headerKey),
      message: this.texts.translate(messageKey, params),
      buttons: [{ text: this.texts.translate('genericButtons.ok'), role: 'confirm' }],
    });
    await alert.present();
    await alert.onDidDismiss();
  }

  /** A question with "Cancel" and the confirm button; true only when confirmed. */
  async confirm(headerKey: string, messageKey: string, confirmKey: string, params: TextParams = {}): Promise<boolean> {
    const alert = await this.alerts.create({
      cssClass: CSS_CLASS,
      header: this.texts.translate(headerKey),
      message: this.texts.translate(messageKey, params),
      buttons: [
        { text: this.texts.translate('genericButtons.cancel'), role: 'cancel' },
        { text: this.texts.translate(confirmKey), role: 'confirm', cssClass: 'confirm-button' },
      ],
    });
    await alert.present();
    const { role } = await alert.onDidDismiss();
    return role === 'confirm';
  }
}
