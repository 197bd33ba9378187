import { DatePipe } from '@angular/common';
import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';
import { IonIcon, IonItem, IonLabel } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import type { FormListItem } from './form-list-items';

/** One entry: the form's name and its save, upload or revision line. */
@Component({
  selector: 'client-pages-forms-list-item',
  imports: [DatePipe, IonItem, IonIcon, IonLabel, TranslocoPipe],
  template: `
    @let item = listItem();
    <ion-item button lines="none" class="forms-list-item" [class.active]="isActive()" [attr.data-uid]="item.uid" (click)="entryAction.emit('select')">
      <ion-icon slot="start" name="document-outline" aria-hidden="true" />
      <ion-label class="ion-text-wrap">
        <h3 class="item-name">{{ item.name }}</h3>
        <p class="item-line">
          @if (item.formSynchronizedAt) {
            {{ 'formsPage.formsList.synchronized' | transloco }} {{ item.formSynchronizedAt | date: 'dd.MM.yyyy, HH:mm' }}
          } @else if (item.draftCreatedAt) {
            {{ 'formsPage.formsList.created' | transloco }} {{ item.draftCreatedAt | date: 'dd.MM.yyyy, HH:mm' }}
          } @else {
            Revision: {{ item.revision }}
          }
        </p>
      </ion-label>
    </ion-item>
  `,
  styles: `
    .item-name {
      font-size: 14px;
      text-transform: none;
      letter-spacing: normal;
      margin: 0;
    }
    .item-line {
      font-size: 12px;
    }
    .forms-list-item.active {
      --background: var(--ion-color-primary);
      --color: var(--ion-color-primary-contrast);
    }
    .forms-list-item.active ion-icon,
    .forms-list-item.active .item-line {
      color: var(--ion-color-primary-contrast);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FormsListItemComponent {
  readonly listItem = input.required<FormListItem>();
  readonly isActive = input(false);
  readonly entryAction = output<'select'>();
}
