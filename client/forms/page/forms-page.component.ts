import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonContent, IonHeader, ModalController } from '../../core/ionic/ionic';

import { PageHeaderComponent } from '../../ui-components/page-header/page-header.component';
import { FormViewComponent } from '../fields/form-view.component';
import { FORM_FILE_BUDGET } from '../fields/form-file-budget';
import { FormActionsHeaderComponent } from './form-actions-header.component';
import { FormDataService } from './form-data.service';
import { FormsSelectionComponent } from './forms-selection.component';

/** The forms page: the selection column beside the open form with its actions. */
@Component({
  selector: 'client-pages-forms-page',
  imports: [IonHeader, IonContent, PageHeaderComponent, FormsSelectionComponent, FormActionsHeaderComponent, FormViewComponent],
  providers: [FormDataService, { provide: FORM_FILE_BUDGET, useExisting: FormDataService }, ModalController],
  template: `
    <div class="forms-grid">
      <div class="selection">
        <client-pages-forms-selection />
      </div>
      <div class="content">
        <ion-header class="ion-no-border" [translucent]="true">
          <tamorlink-ui-components-page-header />
        </ion-header>
        <client-pages-forms-form-actions-header />
        <ion-content class="ion-padding forms-content">
          <client-pages-forms-form-view />
        </ion-content>
      </div>
    </div>
  `,
  styles: `
    :host {
      display: block;
    }
    .forms-grid {
      display: grid;
      grid-template-columns: 272px minmax(0, 1fr);
      grid-template-rows: 100%;
      height: 100%;
    }
    .selection {
      border-right: 1px solid var(--ion-color-light-shade);
      min-height: 0;
      padding-bottom: var(--ion-safe-area-bottom, 0);
    }
    .content {
      display: flex;
      flex-direction: column;
      min-width: 0;
      min-height: 0;
      padding-bottom: var(--ion-safe-area-bottom, 0);
    }
    .content ion-header {
      border-bottom: 1px solid var(--ion-color-light-shade);
    }
    :host-context(body.no-content-bottom-safe-area) .selection,
    :host-context(body.no-content-bottom-safe-area) .content {
      padding-bottom: 0;
    }
    .forms-content {
      flex: 1 1 auto;
    }
  `,
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FormsPageComponent {
  private readonly data = inject(FormDataService);

  canLeave(): Promise<boolean> {
    return this.data.isAllowedToNavigate();
  }
}
