import { Injectable, inject } from '@angular/core';
import { AlertController } from '../../core/ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';

/**
 * The two questions of the VLB order about the lead role; each has its own cancel text, so
 * they are built here rather than through the generic confirmation.
 */
@Injectable({ providedIn: 'root' })
export class VelbAlertsService {
  private readonly alerts = inject(AlertController);
  private readonly texts = inject(TranslocoService);

  /** Another client holds the role: force it? */
  confirmForceTakeLead(): Promise<boolean> {
    return this.ask('digitalOrderVelb.confirmForceTakeLead', 'confirmation-alert');
  }

  /** Another client took the role from this one: take it back? */
  confirmTakeLeadAgain(): Promise<boolean> {
    return this.ask('digitalOrderVelb.anotherTakeLead', 'confirmation-alert forced-logout-alert');
  }

  private async ask(prefix: string, cssClass: string): Promise<boolean> {
    const t = (key: string) => this.texts.translate(`${prefix}.${key}`);
    const alert = await this.alerts.create({
      cssClass,
      mode: 'md',
      header: t('title'),
      message: t('message'),
      backdropDismiss: false,
      buttons: [
        { text: t('cancel'), role: 'cancel' },
        { text: t('confirm'), role: 'confirm', cssClass: 'confirm-button' },
      ],
    });
    await alert.present();
    const { role } = await alert.onDidDismiss();
    return role === 'confirm';
  }
}
