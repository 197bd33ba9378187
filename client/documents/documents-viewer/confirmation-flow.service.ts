import { Injectable, inject } from '@angular/core';
import { AlertController, ModalController } from '../../core/ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';

import { userAction } from '../../core/actions/user-action';
import { SignaturePopupService } from '../../ui-components/signature/signature-popup.service';
import type { ConfirmationRequest } from '../confirmations/confirmation-request';
import { ConfirmationsStore } from '../confirmations/confirmations.store';
import { CONFIRM_IDENTICAL, ConfirmIdenticalComponent } from './confirm-identical.component';

const CONTEXT = 'DocumentsViewerService';
const CONFIRM = 'confirm';

/** Confirming a read from a viewer's button: by signature or alert, then the identical requests. */
@Injectable({ providedIn: 'root' })
export class ConfirmationFlowService {
  private readonly confirmations = inject(ConfirmationsStore);
  private readonly signatures = inject(SignaturePopupService);
  private readonly alerts = inject(AlertController);
  private readonly modals = inject(ModalController);
  private readonly texts = inject(TranslocoService);
  private readonly flow = userAction((request: ConfirmationRequest) => this.confirmOpen(request), {
    context: CONTEXT,
    failureKey: 'documentsConfirmationButton.confirmFailed',
  });

  /** One flow at a time: a press while its pop-up or alert is open, or while it is stored, does nothing. */
  async run(request: ConfirmationRequest): Promise<void> {
    await this.flow.run(request);
  }

  private async confirmOpen(request: ConfirmationRequest): Promise<void> {
    const open = this.confirmations.getOpenConfirmation(request.requestId, request.uuid);
    if (!open) return;
    let signature: string | undefined;
    if (open.signatureRequired) {
      const drawn = await this.signatures.openSignaturePopup({ popupTitle: open.name, popupDescription: open.confirmationQuestion });
      if (!drawn) return;
      signature = drawn;
    } else if (!(await this.askToConfirm(open))) {
      return;
    }
    if (!(await this.confirmations.confirm(open, signature))) return;
    const identical = this.confirmations.findIdenticalUnconfirmed(open);
    if (identical.length > 0 && (await this.askForIdentical(identical))) {
      await this.confirmations.confirmIdentical(open, identical);
    }
  }

  private async askToConfirm(request: ConfirmationRequest): Promise<boolean> {
    const alert = await this.alerts.create({
      mode: 'md',
      cssClass: 'confirmation-alert',
      header: request.name,
      message: request.confirmationQuestion,
      buttons: [
        { text: this.texts.translate('genericButtons.cancel'), role: 'cancel' },
        { text: request.buttonText, role: CONFIRM, cssClass: 'confirm-button' },
      ],
    });
    await alert.present();
    const { role } = await alert.onDidDismiss();
    return role === CONFIRM;
  }

  private async askForIdentical(identicalRequests: readonly ConfirmationRequest[]): Promise<boolean> {
    const modal = await this.modals.create({
      component: ConfirmIdenticalComponent,
      componentProps: { identicalRequests },
      id: 'confirm-identical-modal',
      cssClass: 'confirm-identical-modal',
    });
    await modal.present();
    const { data } = await modal.onDidDismiss();
    return data === CONFIRM_IDENTICAL;
  }
}
