import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';
import {
  IonButton,
  IonContent,
  IonFooter,
  IonHeader,
  IonTitle,
  IonToolbar,
  ModalController,
} from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';
import { format } from 'date-fns';

import type { SyncReportHead } from './sync-report';

export const SYNC_REPORT_MODAL_ID = 'sync-report-modal';

/** Asks before a report is marked as read; closes with "confirm" or "cancel". */
@Component({
  selector: 'client-pages-sync-reports-sync-report-modal',
  imports: [IonHeader, IonToolbar, IonTitle, IonContent, IonFooter, IonButton, TranslocoPipe],
  template: `
    <ion-header>
      <ion-toolbar>
        <ion-title>{{ 'syncReportModal.title' | transloco }}</ion-title>
      </ion-toolbar>
    </ion-header>
    <ion-content class="ion-padding">
      <p class="sync-report-modal-message">{{ 'syncReportModal.message' | transloco: when() }}</p>
    </ion-content>
    <ion-footer>
      <ion-toolbar>
        <ion-button slot="end" fill="clear" class="sync-report-modal-cancel" (click)="close('cancel')">{{ 'syncReportModal.cancel' | transloco }}</ion-button>
        <ion-button slot="end" class="sync-report-modal-confirm" (click)="close('confirm')">{{ 'syncReportModal.confirm' | transloco }}</ion-button>
      </ion-toolbar>
    </ion-footer>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SyncReportModalComponent {
  private readonly modals = inject(ModalController);

  readonly report = input.required<SyncReportHead>();
  protected readonly when = computed(() => {
    const date = new Date(this.report().synchronizationDate);
    return { date: format(date, 'dd.MM.yyyy'), time: format(date, 'HH:mm:ss') };
  });

  close(role: 'confirm' | 'cancel'): void {
    void this.modals.dismiss(undefined, role, SYNC_REPORT_MODAL_ID);
  }
}
