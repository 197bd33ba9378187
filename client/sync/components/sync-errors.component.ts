import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';
import { IonItem, IonItemDivider, IonItemGroup, IonLabel, IonList } from '../../core/ionic/ionic';

import type { RunErrors } from '../sync-errors';

interface ErrorGroup {
  readonly category: string;
  readonly messages: readonly string[];
}

/** A run's collected errors, one group per category in the order they arose; the task names stay hidden. */
@Component({
  selector: 'tamorlink-sync-errors',
  imports: [IonList, IonItemGroup, IonItemDivider, IonLabel, IonItem],
  template: `
    <ion-list class="sync-errors">
      @for (group of groups(); track $index) {
        <ion-item-group>
          <ion-item-divider>
            <ion-label class="sync-errors-category">{{ group.category }}</ion-label>
          </ion-item-divider>
          @for (message of group.messages; track $index) {
            <ion-item lines="none">
              <ion-label class="sync-errors-message ion-text-wrap">{{ message }}</ion-label>
            </ion-item>
          }
        </ion-item-group>
      }
    </ion-list>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SyncErrorsComponent {
  readonly syncErrors = input.required<RunErrors | ReadonlyMap<string, ReadonlyMap<string, readonly string[]>>>();

  protected readonly groups = computed<readonly ErrorGroup[]>(() =>
    [...this.syncErrors().values()].flatMap((taskErrors) =>
      [...taskErrors].map(([category, messages]) => ({ category, messages: [...messages] })),
    ),
  );
}
