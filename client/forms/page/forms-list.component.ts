import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';
import { IonItemDivider, IonItemGroup, IonLabel, IonList, IonNote } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import type { FormListGroup, FormListItem } from './form-list-items';
import { FormsListItemComponent } from './forms-list-item.component';

/** The groups of a tab, each under a header that stays on top while its entries scroll. */
@Component({
  selector: 'client-pages-forms-list',
  imports: [IonList, IonItemGroup, IonItemDivider, IonLabel, IonNote, FormsListItemComponent, TranslocoPipe],
  template: `
    <ion-list lines="none" class="forms-list">
      @for (group of groupedList(); track group.groupName) {
        <ion-item-group>
          <ion-item-divider sticky class="forms-group-header">
            <ion-label>{{ group.groupName | transloco }}</ion-label>
            <ion-note slot="end">{{ group.items.length }}</ion-note>
          </ion-item-divider>
          @for (item of group.items; track item.uid) {
            <client-pages-forms-list-item [listItem]="item" [isActive]="item.uid === currentSelection()" (entryAction)="entryAction.emit({ action: $event, item })" />
          }
        </ion-item-group>
      }
    </ion-list>
  `,
  styles: `
    :host {
      display: block;
      flex: 1 1 auto;
      min-height: 0;
      overflow-y: auto;
    }
    .forms-group-header {
      font-size: 12px;
      text-transform: uppercase;
      letter-spacing: 0.2em;
      color: var(--ion-color-medium);
      --background: var(--ion-color-dark-contrast);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FormsListComponent {
  readonly groupedList = input.required<readonly FormListGroup[]>();
  readonly currentSelection = input<string | null>();
  readonly entryAction = output<{ action: 'select'; item: FormListItem }>();
}
