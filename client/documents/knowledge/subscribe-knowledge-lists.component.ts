import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonIcon, IonItem, IonLabel, IonList } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { toggleSharp } from 'ionicons/icons';

import { KnowledgeSubscriptionService } from './knowledge-subscription.service';

/** The knowledge groups with how many of their collections are subscribed. */
@Component({
  selector: 'client-pages-subscribe-knowledge-groups-list',
  imports: [IonList, IonItem, IonLabel, TranslocoPipe],
  template: `
    <ion-list lines="full">
      @for (group of service.groups() ?? []; track group.id) {
        <ion-item
          button
          detail="false"
          class="knowledge-group"
          [class.selected]="group.id === service.selectedGroupId()"
          [color]="group.id === service.selectedGroupId() ? 'primary' : undefined"
          (click)="service.selectGroup(group.id)"
        >
          <ion-label>
            <h3 class="knowledge-group-name">{{ group.name }}</h3>
            <p class="knowledge-group-info">
              {{ 'subscribeKnowledge.groupInfo' | transloco: { subscribed: group.subscribeCount, count: group.knowledgeCount } }}
            </p>
          </ion-label>
        </ion-item>
      }
    </ion-list>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SubscribeKnowledgeGroupsListComponent {
  protected readonly service = inject(KnowledgeSubscriptionService);
}

/** The collections of the selected group, each with its switch. */
@Component({
  selector: 'client-pages-subscribe-knowledge-knowledges-list',
  imports: [IonList, IonItem, IonLabel, IonIcon, TranslocoPipe],
  template: `
    @if (service.selectedGroup(); as group) {
      <div class="knowledges-header">
        <h2 class="knowledges-group-name">{{ group.name }}</h2>
        <p>{{ 'subscribeKnowledge.groupInfo' | transloco: { subscribed: group.subscribeCount, count: group.knowledgeCount } }}</p>
      </div>
      <ion-list lines="full">
        @for (knowledge of service.knowledgesForSelectedGroup(); track knowledge.id) {
          <ion-item
            button
            detail="false"
            class="knowledge"
            [attr.data-subscribed]="knowledge.isSubscribed"
            [disabled]="service.switchingSubscription()"
            [attr.aria-busy]="service.switchingSubscription() || null"
            (click)="service.toggleSubscription(knowledge.id, !knowledge.isSubscribed)"
          >
            <ion-label class="knowledge-name">{{ knowledge.name }}</ion-label>
            @if (knowledge.isSubscribed) {
              <ion-icon slot="end" class="knowledge-switch" name="toggle-sharp" color="primary" />
            } @else {
              <ion-icon slot="end" class="knowledge-switch" src="/assets/k3v3-icons/toggle-off.svg" />
            }
          </ion-item>
        }
      </ion-list>
    }
  `,
  styles: `
    .knowledges-header {
      padding: 32px;
    }
    .knowledge-switch {
      font-size: 32px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SubscribeKnowledgeKnowledgesListComponent {
  protected readonly service = inject(KnowledgeSubscriptionService);

  constructor() {
    addIcons({ toggleSharp });
  }
}
