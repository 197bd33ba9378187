import { ChangeDetectionStrategy, Component, Injector, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { IonButton, IonIcon, IonSpinner, ModalController } from '../../core/ionic/ionic';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';

import { DateService } from '../../core/clock/date.service';
import { injectTextsVersion } from '../../core/i18n/texts-version';
import { UserStore } from '../../core/user/user.store';
import { AlertBoxComponent } from '../../ui-components/alert-box/alert-box.component';
import { SynchronizationProgressService } from '../progress/synchronization-progress.service';
import { lastSyncTimeOf } from '../last-sync-time';
import type { RunErrors } from '../sync-errors';
import { SynchronizationService } from '../synchronization.service';
import { SyncErrorsComponent } from './sync-errors.component';
import { SyncPanelComponent } from './sync-panel.component';
import { lastSyncAgeText } from './sync-texts';

/** The synchronisation box of the home page: start, progress and cancel, the last run's age and errors. */
@Component({
  selector: 'tamorlink-sync-widget',
  imports: [IonButton, IonIcon, IonSpinner, TranslocoPipe, AlertBoxComponent, SyncPanelComponent],
  template: `
    @if (progress(); as running) {
      <ion-button
        class="sync-cancel-button"
        expand="block"
        fill="outline"
        [disabled]="!canCancel() || cancelRequested()"
        (click)="cancel()"
      >
        <ion-spinner name="crescent" />
        @if (cancelRequested()) {
          <span class="sync-canceling">{{ 'synchronizationUserInterface.canceling' | transloco }}</span>
        }
      </ion-button>
      <tamorlink-sync-panel [synchronizationProgress]="running" [isWidget]="isWidget()" />
    } @else {
      <ion-button class="sync-start-button" expand="block" fill="outline" (click)="start()">
        {{ 'synchronizationUserInterface.synchronize' | transloco }}
        <ion-icon slot="end" name="sync" />
      </ion-button>
      @if (lastSync() === undefined) {
        <tamorlink-ui-components-alert-box
          variant="danger"
          [title]="'synchronizationUserInterface.noSync' | transloco"
          [description]="'synchronizationUserInterface.noSyncDescription' | transloco"
        />
      } @else {
        <tamorlink-ui-components-alert-box variant="success" [title]="lastSyncTitle()" />
      }
    }
    @if (syncErrors(); as errors) {
      <ion-button class="sync-errors-button" size="small" fill="outline" (click)="showErrors(errors)">Show Sync Errors</ion-button>
    }
  `,
  styles: `
    :host {
      display: block;
    }
    .sync-canceling {
      margin-left: 8px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SyncWidgetComponent {
  readonly isWidget = input(false);

  private readonly sync = inject(SynchronizationService);
  private readonly users = inject(UserStore);
  private readonly dates = inject(DateService);
  private readonly injector = inject(Injector);
  private readonly texts = inject(TranslocoService);
  private readonly textsVersion = injectTextsVersion();

  protected readonly progress = inject(SynchronizationProgressService).synchronizationProgress;
  protected readonly canCancel = this.sync.canCancelSynchronization;
  protected readonly syncErrors = this.sync.syncErrors;
  protected readonly cancelRequested = signal(false);
  protected readonly lastSync = computed(() => lastSyncTimeOf(this.users.currentUser()));
  protected readonly lastSyncTitle = computed(() => {
    this.textsVersion();
    const t = (key: string, params?: Record<string, unknown>) => this.texts.translate(key, params);
    return t('synchronizationUserInterface.lastSync') + lastSyncAgeText(t, this.lastSync(), this.dates.currentDate().getTime());
  });

  constructor() {
    // A mark left from a cancelled run would show the next run, started elsewhere, as cancelling.
    effect(() => {
      if (!this.progress()) untracked(() => this.cancelRequested.set(false));
    });
  }

  protected start(): void {
    this.cancelRequested.set(false);
    // Not awaited: the run's failure is published through its errors.
    void this.sync.startSynchronization(true).catch(() => undefined);
  }

  protected async cancel(): Promise<void> {
    if (this.cancelRequested()) return;
    this.cancelRequested.set(true);
    try {
      await this.sync.cancelSynchronisation();
    } catch (error) {
      this.cancelRequested.set(false);
      throw error;
    }
  }

  protected async showErrors(errors: RunErrors): Promise<void> {
    // Taken when asked for: the dialog layer is there only where Ionic is set up.
    const modal = await this.injector.get(ModalController).create({ component: SyncErrorsComponent, componentProps: { syncErrors: errors }, cssClass: 'sync-errors-modal' });
    await modal.present();
  }
}
