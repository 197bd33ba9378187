import { ChangeDetectionStrategy, Component, computed, inject, model } from '@angular/core';
import { IonSelectOption } from '../../core/ionic/ionic';
import { IonSelect } from 'ionic-standalone-part/directives/select';
import { TranslocoPipe } from '@jsverse/transloco';
import { format } from 'date-fns';

import type { SyncReportHead } from './sync-report';
import { SynchronizationReportStore } from './synchronization-report.store';

/** The choice of a report, in an alert dialog. */
@Component({
  selector: 'client-pages-sync-report-select',
  imports: [IonSelect, IonSelectOption, TranslocoPipe],
  template: `
    <ion-select
      class="sync-report-select"
      interface="alert"
      labelPlacement="stacked"
      [label]="(selected() ? 'syncReportSelect.label' : 'syncReportSelect.header') | transloco"
      [interfaceOptions]="{ header: 'syncReportSelect.header' | transloco, cssClass: 'confirmation-alert' }"
      [okText]="'syncReportSelect.ok' | transloco"
      [cancelText]="'syncReportSelect.cancel' | transloco"
      [value]="selected()?.id"
      (ionChange)="choose($event.detail.value)"
    >
      @for (option of options(); track option.head.id) {
        <ion-select-option [value]="option.head.id" [class.report-unconfirmed]="option.head.state === 'unread'">{{ option.text }}</ion-select-option>
      }
    </ion-select>
  `,
  styles: `
    .sync-report-select {
      padding: 0 16px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SyncReportSelectComponent {
  private readonly store = inject(SynchronizationReportStore);

  readonly selected = model<SyncReportHead | undefined>();
  protected readonly options = computed(() =>
    this.store.syncReports().map((head) => ({ head, text: format(new Date(head.synchronizationDate), 'dd.MM.yyyy / HH:mm:ss') })),
  );

  protected choose(id: unknown): void {
    this.selected.set(this.store.syncReports().find((head) => head.id === id));
  }
}
