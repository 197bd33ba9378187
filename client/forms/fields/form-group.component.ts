import { ChangeDetectionStrategy, Component, inject, input } from '@angular/core';
import { IonCol, IonGrid, IonRow } from '../../core/ionic/ionic';

import { slotOf } from '../form-model';
import type { SyncFormGroup } from '../forms.model';
import { FormDataService } from '../page/form-data.service';
import { FormRequiredErrorMessageComponent } from './form-required-error-message.component';
import { FormSwitcherComponent } from './form-switcher.component';

/** One group as a grid row; each field takes its share of the 12 columns. */
@Component({
  selector: 'client-pages-forms-form-group',
  imports: [IonGrid, IonRow, IonCol, FormSwitcherComponent, FormRequiredErrorMessageComponent],
  template: `
    <ion-grid class="ion-no-padding">
      <ion-row>
        @for (field of formGroup().fields; track field.uniqueIdentifier) {
          @let slot = slotFor(field.uniqueIdentifier);
          <ion-col class="form-column" [size]="columns(field.columnWidth)" [attr.data-field]="field.uniqueIdentifier">
            <client-pages-forms-form-switcher [syncFormField]="field" [formData]="slot" />
            @if (slot && slot().touched() && !slot().valid()) {
              <client-pages-forms-form-required-error-message />
            }
          </ion-col>
        }
      </ion-row>
    </ion-grid>
  `,
  styles: `
    .form-column {
      padding-right: 24px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FormGroupComponent {
  readonly formGroup = input.required<SyncFormGroup>();
  private readonly data = inject(FormDataService);

  protected slotFor(id: string) {
    return slotOf(this.data.formViewerData().formData, id);
  }

  protected columns(width: number | undefined): string {
    const share = typeof width === 'number' && width > 0 ? width : 1;
    return String(Math.max(1, Math.min(12, Math.round(share * 12))));
  }
}
