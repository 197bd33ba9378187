import { ChangeDetectionStrategy, Component, inject } from '@angular/core';

import { FormDataService } from '../page/form-data.service';
import { FormGroupComponent } from './form-group.component';

/** The layout of the form open on the page, group by group. */
@Component({
  selector: 'client-pages-forms-form-view',
  imports: [FormGroupComponent],
  template: `
    @if (data.formViewerData().syncForm; as form) {
      @for (group of form.formData.groups; track group.identifier) {
        <h4 class="form-group-name">{{ group.name }}</h4>
        <client-pages-forms-form-group [formGroup]="group" />
      }
    }
  `,
  styles: `
    :host {
      display: block;
      padding: 32px 0 0 16px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FormViewComponent {
  protected readonly data = inject(FormDataService);
}
