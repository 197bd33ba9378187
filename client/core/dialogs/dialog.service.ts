import { Injectable, inject } from '@angular/core';
import { AlertController, LoadingController } from '../ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';

const ALERT_CLASS = 'confirmation-alert';
const CONFIRM_BUTTON_CLASS = 'confirm-button';

/** Values for the "{{name}}" placeholders of a text. */
export type TextParams = Record<string, unknown>;

/** Confirmations, alerts, a text prompt and a busy overlay; every text is given as a text key. */
@Injectable({ providedIn: 'root' })
export class DialogService {
  private readonly alerts = inject(AlertController);
  private readonly loadings = inject(LoadingController);
  private readonly texts = inject(TranslocoService);

  confirmAlert(messageKey: string, confirmButtonKey: string): Promise<boolean> {
    return this.confirm({ message: this.t(messageKey) }, confirmButtonKey, CONFIRM_BUTTON_CLASS);
  }

  confirmAlertWithTitle(
    titleKey: string,
    messageKey: string,
    confirmButtonKey: string,
    messageParams: TextParams = {},
    confirmButtonClass = CONFIRM_BUTTON_CLASS,
  ): Promise<boolean> {
    return this.confirm(
      { header: this.t(titleKey), message: this.t(messageKey, messageParams) },
      confirmButtonKey,
      confirmButtonClass,
    );
  }

  async infoAlert(messageKey: string): Promise<void> {
    const alert = await this.alerts.create({
      cssClass: ALERT_CLASS,
      message: this.t(messageKey),
      backdropDismiss: false,
      buttons: [{ text: this.t('genericButtons.close'), role: 'confirm' }],
    });
    await alert.present();
    await alert.onDidDismiss();
  }

  /** The entered text when confirmed (possibly empty), else nothing. */
  async promptForText(
    headerKey: string,
    initialValue: string,
    confirmButtonKey: string,
    headerParams: TextParams = {},
  ): Promise<string | undefined> {
    const alert = await this.alerts.create({
      cssClass: ALERT_CLASS,
      header: this.t(headerKey, headerParams),
      inputs: [{ name: 'value', type: 'text', value: initialValue, placeholder: initialValue }],
      buttons: this.buttons(confirmButtonKey, CONFIRM_BUTTON_CLASS),
    });
    await alert.present();
    const { data, role } = await alert.onDidDismiss<{ values?: { value?: string } }>();
    return role === 'confirm' ? (data?.values?.value ?? '') : undefined;
  }

  /** Runs the action under a busy overlay that closes whatever the outcome. */
  async runWithLoading<T>(messageKey: string, action: () => Promise<T>): Promise<T> {
    const loading = await this.loadings.create({ spinner: 'circular', message: this.t(messageKey) });
    await loading.present();
    try {
      return await action();
    } finally {
      await loading.dismiss();
    }
  }

  async runConfirmedAction<T>(
    messageKey: string,
    confirmButtonKey: string,
    progressMessageKey: string,
    action: () => Promise<T>,
  ): Promise<T | undefined> {
    if (!(await this.confirmAlert(messageKey, confirmButtonKey))) {
      return undefined;
    }
    return this.runWithLoading(progressMessageKey, action);
  }

  private async confirm(
    texts: { header?: string; message: string },
    confirmButtonKey: string,
    confirmButtonClass: string,
  ): Promise<boolean> {
    const alert = await this.alerts.create({
      cssClass: ALERT_CLASS,
      ...texts,
      buttons: this.buttons(confirmButtonKey, confirmButtonClass),
    });
    await alert.present();
    const { role } = await alert.onDidDismiss();
    return role === 'confirm';
  }

  private buttons(confirmButtonKey: string, confirmButtonClass: string) {
    return [
      { text: this.t('genericButtons.cancel'), role: 'cancel' },
      { text: this.t(confirmButtonKey), role: 'confirm', cssClass: confirmButtonClass },
    ];
  }

  private t(key: string, params: TextParams = {}): string {
    return this.texts.translate(key, params);
  }
}
