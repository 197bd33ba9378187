import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';
import { IonList } from '../../../core/ionic/ionic';

import type { UserProfileEntry } from '../../user-cleanup/user-data-cleanup.service';
import { UserSelectionListItemComponent } from './user-selection-list-item.component';

/** The known profiles in their order, then the row for a new profile. */
@Component({
  selector: 'client-pages-user-selection-list',
  imports: [IonList, UserSelectionListItemComponent],
  template: `
    <ion-list inset>
      @for (entry of userEntries(); track entry.user.id) {
        <client-pages-user-selection-list-item
          [user]="entry.user"
          [deletionDate]="entry.showDeletionWarning ? entry.deletionDate : undefined"
          (selection)="selection.emit($event)"
        />
      }
      <client-pages-user-selection-list-item class="new-profile" (click)="selection.emit('')" />
    </ion-list>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class UserSelectionListComponent {
  readonly userEntries = input<readonly UserProfileEntry[]>([]);
  /** The chosen e-mail address; empty for a new profile. */
  readonly selection = output<string>();
}
