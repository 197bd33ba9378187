import { Injectable, inject } from '@angular/core';
import { AlertController } from '@ionic/angular/standalone';
import { TranslocoService } from '@jsverse/transloco';

/** The yes/no confirmations of the knowledge changes. */
@Injectable({ providedIn: 'root' })
export class KnowledgeDialogsService {
  private readonly alerts = inject(AlertController);
  private readonly texts = inject(TranslocoService);

  /** True only for "Yes". */
  async confirm(headerKey: string, messageKey: string): Promise<boolean> {
    const alert = await this.alerts.create({
      cssClass: 'confirmation-alert',
      mode: 'md',
      header: this.texts.translate(headerKey),
      message: this.texts.translate(messageKey),
      buttons: [
        { text: this.texts.translate('railwayKnowledge.no'), role: 'cancel' },
        { text: this.texts.translate('railwayKnowledge.yes'), role: 'confirm', cssClass: 'confirm-button' },
      ],
    });
    await alert.present();
    const { role } = await alert.onDidDismiss();
    return role === 'confirm';
  }
}
