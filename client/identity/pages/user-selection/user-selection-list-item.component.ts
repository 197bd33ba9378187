import { DatePipe } from '@angular/common';
import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';
import { IonAvatar, IonIcon, IonItem, IonLabel } from '../../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { InitialsPipe } from '../../../core/pipes/initials.pipe';
import type { User } from '../../../core/user/user';

/** One row of the profile choice; without a user it is the row for a new profile. */
@Component({
  selector: 'client-pages-user-selection-list-item',
  imports: [DatePipe, IonAvatar, IonIcon, IonItem, IonLabel, InitialsPipe, TranslocoPipe],
  templateUrl: './user-selection-list-item.component.html',
  styleUrl: './user-selection-list-item.component.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class UserSelectionListItemComponent {
  readonly user = input<User | undefined>(undefined);
  readonly deletionDate = input<Date | undefined>(undefined);
  readonly selection = output<string>();

  choose(): void {
    const user = this.user();
    if (user) this.selection.emit(user.email ?? '');
  }
}
