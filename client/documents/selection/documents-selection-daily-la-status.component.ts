import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { IonIcon, IonItem, IonLabel } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import type { DailyLaFolderStatus } from '../daily-la/daily-la-validity';

/** Why a daily-La region needs attention. */
@Component({
  selector: 'client-pages-documents-selection-daily-la-status',
  imports: [IonItem, IonIcon, IonLabel, TranslocoPipe],
  template: `
    <ion-item lines="none" class="daily-la-status" [class]="'daily-la-status-' + dailyLaStatus().status">
      <ion-icon slot="start" name="warning-outline" aria-hidden="true" />
      <ion-label class="ion-text-wrap">{{ dailyLaStatus().translationKey | transloco }}</ion-label>
    </ion-item>
  `,
  styles: `
    .daily-la-status {
      margin: 4px 8px;
      border-radius: 4px;
    }
    .daily-la-status-danger {
      --background: var(--qv-message-danger-background);
      --color: var(--qv-message-danger-text);
      color: var(--qv-message-danger-text);
    }
    .daily-la-status-warning {
      --background: var(--qv-message-warning-background);
      --color: var(--qv-message-warning-text);
      color: var(--qv-message-warning-text);
    }
    ion-icon {
      color: inherit;
      margin-inline-end: 8px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DocumentsSelectionDailyLaStatusComponent {
  readonly dailyLaStatus = input.required<DailyLaFolderStatus>();
}
