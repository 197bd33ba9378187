import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { TranslocoService } from '@jsverse/transloco';

import { DarkModeService } from '../../core/window/dark-mode.service';
import { SignaturePopupService } from '../../ui-components/signature/signature-popup.service';
import { FieldLabelComponent } from './field-label.component';
import { FormFieldBase } from './form-field-base';

/** A handwritten signature as a PNG data URL, drawn in the signature pop-up. */
@Component({
  selector: 'client-pages-forms-signature-form-field',
  imports: [FieldLabelComponent],
  template: `
    <button
      type="button"
      class="signature-area"
      [class.ng-invalid]="invalid()"
      [class.ng-touched]="touched()"
      [disabled]="!editable()"
      (click)="sign()"
    >
      @if (value()) {
        <span class="signature-image" [class.signature-inverted]="dark()" [style.background-image]="'url(' + value() + ')'"></span>
      }
      <span class="signature-label"><client-pages-forms-field-label [label]="label()" [required]="required()" /></span>
      <span class="signature-line"><span class="signature-mark">X</span></span>
    </button>
  `,
  styles: `
    :host {
      display: block;
      padding: 8px 0;
    }
    .signature-area {
      position: relative;
      display: block;
      width: 100%;
      height: 130px;
      border: 1px solid var(--ion-color-medium);
      border-radius: 4px;
      background-color: var(--ion-color-light);
      color: inherit;
      font: inherit;
      text-align: left;
      cursor: pointer;
    }
    .signature-area:disabled {
      cursor: default;
    }
    .signature-area.ng-invalid.ng-touched {
      border-color: var(--ion-color-danger);
    }
    .signature-image {
      position: absolute;
      inset: 4px;
      background-repeat: no-repeat;
      background-position: center;
      background-size: contain;
    }
    .signature-inverted {
      filter: invert(1);
    }
    .signature-label {
      position: absolute;
      top: 8px;
      left: 12px;
      font-size: 12px;
    }
    .signature-line {
      position: absolute;
      left: 12px;
      right: 12px;
      bottom: 24px;
      border-bottom: 1px solid var(--ion-color-dark);
    }
    .signature-mark {
      position: absolute;
      bottom: 2px;
      left: 0;
      font-weight: bold;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SignatureFormFieldComponent extends FormFieldBase<string> {
  private readonly popup = inject(SignaturePopupService);
  private readonly texts = inject(TranslocoService);
  protected readonly dark = inject(DarkModeService).darkModeActive;

  protected async sign(): Promise<void> {
    if (!this.editable()) return;
    const signature = await this.popup.openSignaturePopup({
      popupTitle: '',
      popupDescription: this.texts.translate('formsPage.signatureForm'),
      sendButtonText: this.texts.translate('formsPage.sendSignatureButton'),
    });
    if (signature === undefined) return;
    this.setTouched();
    this.value.set(signature);
  }
}
