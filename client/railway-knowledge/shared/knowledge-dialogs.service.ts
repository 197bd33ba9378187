import { Injectable, inject } from '@angular/core';
import { AlertController } from '../../core/ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';

/** The yes/no confirmations of the knowledge changes. */
@Injectable({ providedIn: 'root' })
export class KnowledgeDialogsService {
  private readonly alerts = inject(AlertController);
  private readonly texts = inject(TranslocoService);

  /** True only for the confirming button ("Yes" unless other texts are given). */
  async confirm(
    headerKey: string,
    messageKey: string,
    { params, cancelKey = 'railwayKnowledge.no', confirmKey = 'railwayKnowledge.yes' }: { params?: Record<string, unknown>; cancelKey?: string; confirmKey?: string } = {},
  ): Promise<boolean> {
    const alert = await this.alerts.create({
      cssClass: 'confirmation-alert',
      mode: 'md',
      header: this.texts.translate(headerKey),
      message: this.texts.translate(messageKey, params),
      buttons: [
        { text: this.texts.translate(cancelKey), role: 'cancel' },
        { text: this.texts.translate(confirmKey), role: 'confirm', cssClass: 'confirm-button' },
      ],
    });
    await alert.present();
    const { role } = await alert.onDidDismiss();
    return role === 'confirm';
  }
}
