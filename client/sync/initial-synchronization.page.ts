import { ChangeDetectionStrategy, Component, DOCUMENT, ErrorHandler, OnDestroy, computed, inject } from '@angular/core';
import { Router } from '@angular/router';
import { IonButton, IonContent, IonIcon } from '../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { userAction } from '../core/actions/user-action';
import { UserStore } from '../core/user/user.store';
import { SyncErrorsComponent } from './components/sync-errors.component';
import { SyncPanelComponent } from './components/sync-panel.component';
import { lastSyncTimeOf } from './last-sync-time';
import { SynchronizationProgressService } from './progress/synchronization-progress.service';
import { SynchronizationService } from './synchronization.service';

const MENU_HIDDEN = 'menu-hidden';

/**
 * The first synchronisation of a user: starts a run when created and shows it. The page never
 * leaves by itself; the frame moves on once the run's finish sets the last synchronisation time.
 */
@Component({
  selector: 'client-initial-synchronization',
  imports: [IonContent, IonButton, IonIcon, TranslocoPipe, SyncPanelComponent, SyncErrorsComponent],
  template: `
    <ion-content>
      <div class="initial-sync">
        <h1 class="initial-sync-header">{{ 'initialSync.firstSyncHeader' | transloco }}</h1>
        <tamorlink-sync-panel [synchronizationProgress]="progress()" />
        @if (failedErrors(); as errors) {
          <tamorlink-sync-errors class="initial-sync-errors" [syncErrors]="errors" />
          <ion-button class="initial-sync-again" [disabled]="again.busy()" [attr.aria-busy]="again.busy() || null" (click)="startAgain()">
            {{ 'initialSync.startAgain' | transloco }}
          </ion-button>
        }
        <ion-button class="initial-sync-background" fill="outline" (click)="continueInBackground()">
          {{ 'initialSync.backgroundSynchronization' | transloco }}
        </ion-button>
        @if (canCancel()) {
          <ion-button class="initial-sync-cancel" fill="outline" (click)="cancel()">
            {{ 'initialSync.cancelFirstSync' | transloco }}
          </ion-button>
          <div class="initial-sync-hint">
            <ion-icon name="warning-outline" aria-hidden="true" />
            <span>{{ 'initialSync.cancelHintText' | transloco }}</span>
          </div>
        }
      </div>
    </ion-content>
  `,
  styles: `
    .initial-sync {
      display: flex;
      flex-direction: column;
      align-items: center;
      gap: 16px;
      max-width: 540px;
      margin: 0 auto;
      padding: 48px 16px;
      text-align: center;
    }
    tamorlink-sync-panel,
    .initial-sync-errors {
      align-self: stretch;
      text-align: left;
    }
    .initial-sync-background {
      width: 290px;
    }
    .initial-sync-hint {
      display: flex;
      align-items: center;
      gap: 12px;
      padding: 12px 16px;
      border-radius: 6px;
      text-align: left;
      background: var(--qv-message-warning-background);
      color: var(--qv-message-warning-text);
    }
    .initial-sync-hint ion-icon {
      flex: none;
      font-size: 24px;
    }
  `,
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class InitialSynchronizationPage implements OnDestroy {
  private readonly body = inject(DOCUMENT).body;
  private readonly router = inject(Router);
  private readonly sync = inject(SynchronizationService);
  private readonly users = inject(UserStore);
  private readonly completionAtStart = this.sync.synchronizationCompletion();

  protected readonly progress = inject(SynchronizationProgressService).synchronizationProgress;
  protected readonly canCancel = this.sync.canCancelSynchronization;
  /**
   * The errors of the run shown, whoever started it (an automatic run publishes none), once a run
   * has ended since the page opened without bringing a last synchronisation.
   */
  protected readonly failedErrors = computed(() =>
    this.sync.synchronizationCompletion() !== this.completionAtStart && !this.progress() && lastSyncTimeOf(this.users.currentUser()) === undefined
      ? this.sync.lastRunErrors()
      : undefined,
  );
  protected readonly again = userAction(() => this.sync.startSynchronization(true), {
    context: 'InitialSynchronizationPage',
    failureKey: 'initialSync.startAgainFailed',
    // A run that failed has put its errors on the page.
    shownElsewhere: () => this.sync.lastRunErrors() !== undefined,
  });

  constructor() {
    this.body.classList.add(MENU_HIDDEN);
    const errors = inject(ErrorHandler);
    // A run already under way (an automatic start-up run, say) is the one this page shows.
    if (!inject(SynchronizationProgressService).synchronizationProgress()) {
      this.sync.startSynchronization(true).catch((error: unknown) => errors.handleError(error));
    }
  }

  // The router outlet may keep a page it leaves; these say when it is on screen.
  ionViewWillEnter(): void {
    this.body.classList.add(MENU_HIDDEN);
  }

  ionViewWillLeave(): void {
    this.body.classList.remove(MENU_HIDDEN);
  }

  ngOnDestroy(): void {
    this.body.classList.remove(MENU_HIDDEN);
  }

  protected async startAgain(): Promise<void> {
    await this.again.run();
  }

  protected continueInBackground(): void {
    void this.router.navigate(['home'], { replaceUrl: true });
  }

  protected async cancel(): Promise<void> {
    await this.sync.cancelSynchronisation();
    await this.router.navigate(['home'], { replaceUrl: true });
  }
}
