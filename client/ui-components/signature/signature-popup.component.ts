import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterNextRender,
  computed,
  inject,
  input,
  signal,
  viewChild,
} from '@angular/core';
import { IonButton, ModalController } from '../../core/ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';

import { SignatureInputComponent } from './signature-input.component';

export const SIGNATURE_SAVE = 'save';
export const SIGNATURE_CANCEL = 'cancel';

/** The modal around the signature input; closes with the drawing ("save") or with nothing ("cancel"). */
@Component({
  selector: 'tamorlink-ui-components-signature-popup',
  imports: [IonButton, SignatureInputComponent],
  template: `
    <div #content class="signature-popup-content">
      <h2 class="signature-popup-title">{{ popupTitle() }}</h2>
      <p class="signature-popup-description">{{ popupDescription() }}</p>
      <tamorlink-ui-components-signature-input [width]="width()" />
      <div class="signature-popup-buttons">
        <ion-button class="signature-popup-cancel" fill="outline" (click)="cancel()">{{ cancelText() }}</ion-button>
        <ion-button class="signature-popup-send" (click)="send()">{{ sendText() }}</ion-button>
      </div>
    </div>
  `,
  styles: `
    :host {
      display: block;
    }
    .signature-popup-content {
      width: calc(100% - 128px);
      margin: 64px auto 64px;
    }
    .signature-popup-title {
      margin: 0 0 24px;
    }
    .signature-popup-description {
      margin: 0 0 16px;
    }
    .signature-popup-buttons {
      display: flex;
      justify-content: flex-end;
      gap: 24px;
      margin-top: 80px;
    }
    .signature-popup-buttons ion-button {
      margin: 0;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SignaturePopupComponent {
  readonly popupTitle = input.required<string>();
  readonly popupDescription = input.required<string>();
  readonly cancelButtonText = input<string>();
  readonly sendButtonText = input<string>();

  private readonly modals = inject(ModalController);
  private readonly texts = inject(TranslocoService);
  private readonly content = viewChild.required<ElementRef<HTMLElement>>('content');
  private readonly signature = viewChild.required(SignatureInputComponent);

  readonly width = signal(0);
  readonly cancelText = computed(() => this.cancelButtonText() ?? this.texts.translate('components.signaturePopup.cancelButton'));
  readonly sendText = computed(() => this.sendButtonText() ?? this.texts.translate('components.signaturePopup.sendButton'));

  constructor() {
    const host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
    const measure = () => this.width.set(this.content().nativeElement.clientWidth);
    afterNextRender(() => {
      measure();
      // The modal may still be laid out while it opens; measure again once it is shown.
      host.closest('ion-modal')?.addEventListener('ionModalDidPresent', measure, { once: true });
      window.addEventListener('resize', measure);
    });
    inject(DestroyRef).onDestroy(() => window.removeEventListener('resize', measure));
  }

  cancel(): Promise<boolean> {
    return this.modals.dismiss(null, SIGNATURE_CANCEL);
  }

  send(): Promise<boolean> {
    return this.modals.dismiss(this.signature().getSignatureAsDataURL(), SIGNATURE_SAVE);
  }
}
