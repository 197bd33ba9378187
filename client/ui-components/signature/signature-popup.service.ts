import { Injectable, inject } from '@angular/core';
import { ModalController } from '../../core/ionic/ionic';

import { SIGNATURE_SAVE, SignaturePopupComponent } from './signature-popup.component';

/** What the pop-up shows; the button texts default to "Cancel" and "Send". */
export interface SignaturePopupTexts {
  readonly popupTitle: string;
  readonly popupDescription: string;
  readonly cancelButtonText?: string;
  readonly sendButtonText?: string;
}

/** Asks for a handwritten signature in a modal pop-up. */
@Injectable({ providedIn: 'root' })
export class SignaturePopupService {
  private readonly modals = inject(ModalController);

  /**
   * Resolves when the pop-up closes: with the PNG data URL of the drawing, or null when Send was
   * pressed on an empty surface; with nothing when it was cancelled. The backdrop does not close it.
   */
  async openSignaturePopup(texts: SignaturePopupTexts): Promise<string | null | undefined> {
    const componentProps: Record<string, string> = { popupTitle: texts.popupTitle, popupDescription: texts.popupDescription };
    if (texts.cancelButtonText !== undefined) componentProps['cancelButtonText'] = texts.cancelButtonText;
    if (texts.sendButtonText !== undefined) componentProps['sendButtonText'] = texts.sendButtonText;
    const modal = await this.modals.create({
      component: SignaturePopupComponent,
      componentProps,
      cssClass: 'signature-popup',
      backdropDismiss: false,
    });
    await modal.present();
    const { data, role } = await modal.onDidDismiss<string | null>();
    return role === SIGNATURE_SAVE ? (data ?? null) : undefined;
  }
}
