import { ChangeDetectionStrategy, Component, OnDestroy, inject } from '@angular/core';
import { Router } from '@angular/router';
import { IonContent, IonHeader } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { LoggerService } from '../../core/logging/logger.service';
import { SynchronizationService } from '../../sync/synchronization.service';
import { ColListComponent } from '../../ui-components/col-list/col-list.component';
import { PageHeaderComponent } from '../../ui-components/page-header/page-header.component';
import { KnowledgeSubscriptionService } from './knowledge-subscription.service';
import { SubscribeKnowledgeGroupsListComponent, SubscribeKnowledgeKnowledgesListComponent } from './subscribe-knowledge-lists.component';

/** Switches the user's knowledge subscriptions; leaving after a change starts a synchronisation. */
@Component({
  selector: 'client-pages-subscribe-knowledge-page',
  imports: [
    IonHeader,
    IonContent,
    TranslocoPipe,
    ColListComponent,
    PageHeaderComponent,
    SubscribeKnowledgeGroupsListComponent,
    SubscribeKnowledgeKnowledgesListComponent,
  ],
  providers: [KnowledgeSubscriptionService],
  template: `
    <div class="subscribe-knowledge">
      <div class="subscribe-knowledge-groups">
        <tamorlink-ui-components-col-list
          [title]="'pageHeader.subscribeKnowledge' | transloco"
          [showBackButton]="true"
          (backButtonClicked)="back()"
        >
          <client-pages-subscribe-knowledge-groups-list />
        </tamorlink-ui-components-col-list>
      </div>
      <div class="subscribe-knowledge-collections ion-page">
        <ion-header>
          <tamorlink-ui-components-page-header />
        </ion-header>
        <ion-content>
          <client-pages-subscribe-knowledge-knowledges-list />
        </ion-content>
      </div>
    </div>
  `,
  styles: `
    .subscribe-knowledge {
      display: flex;
      height: 100%;
    }
    .subscribe-knowledge-groups {
      width: 272px;
      flex: none;
      display: flex;
      flex-direction: column;
      border-right: 1px solid var(--ion-border-color, #ddd);
    }
    .subscribe-knowledge-collections {
      position: relative;
      flex: 1 1 auto;
    }
  `,
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SubscribeKnowledgePage implements OnDestroy {
  private readonly router = inject(Router);
  private readonly sync = inject(SynchronizationService);
  private readonly logger = inject(LoggerService);
  protected readonly service = inject(KnowledgeSubscriptionService);
  private visiting = true;

  back(): void {
    void this.router.navigateByUrl('/settings', { replaceUrl: true });
  }

  ionViewWillEnter(): void {
    if (this.visiting) return;
    this.visiting = true;
    this.service.restart();
  }

  ionViewWillLeave(): void {
    this.leave();
  }

  ngOnDestroy(): void {
    this.leave();
  }

  private leave(): void {
    if (!this.visiting) return;
    this.visiting = false;
    if (!this.service.hasChangedSubscriptions()) return;
    // A run already going may have asked for the subscriptions before the change: one more follows it.
    this.sync.startSynchronizationAfterCurrent().catch((error: unknown) => this.logger.warn('SubscribeKnowledgePage', 'Synchronization not started', error));
  }
}
