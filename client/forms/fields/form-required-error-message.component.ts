import { ChangeDetectionStrategy, Component } from '@angular/core';
import { IonIcon } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

/** Shown under a touched field that lacks its value. */
@Component({
  selector: 'client-pages-forms-form-required-error-message',
  imports: [IonIcon, TranslocoPipe],
  template: `<ion-icon name="warning-outline" aria-hidden="true" /> {{ 'formsPage.formRequiredErrorMessage' | transloco }}`,
  styles: `
    :host {
      display: flex;
      align-items: center;
      gap: 4px;
      font-weight: bold;
      color: var(--ion-color-danger);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FormRequiredErrorMessageComponent {}
