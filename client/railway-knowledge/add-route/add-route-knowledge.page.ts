import { DatePipe } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { IonButton, IonIcon, IonModal } from '../../core/ionic/ionic';
import { IonDatetime } from 'ionic-standalone-part/directives/datetime';
import { TranslocoPipe } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { calendarOutline } from 'ionicons/icons';

import { userAction } from '../../core/actions/user-action';
import { toLocalDateString } from '../../core/clock/calendar';
import type { LeaveGuarded } from '../railway-knowledge.routes';
import { KnowledgeDialogsService } from '../shared/knowledge-dialogs.service';
import { injectChangeToasts, isSessionTimeout } from '../stores/knowledge-change';
import { pickedDay } from '../stores/picked-day';
import { AddRouteMapComponent } from './add-route-map.component';
import { AddRouteStationService } from './add-route-station.service';
import { AddRouteNextStationListComponent } from './next-station-list.component';
import { AddRouteStartStationInputComponent } from './start-station-input.component';
import { AddRouteStationListComponent } from './station-list.component';

addIcons({ calendarOutline });

/** Route knowledge gained without a tracked ride: a route picked station by station, then saved with its date. */
@Component({
  selector: 'client-pages-railway-knowledge-add-route-knowledge',
  imports: [
    AddRouteMapComponent,
    AddRouteNextStationListComponent,
    AddRouteStartStationInputComponent,
    AddRouteStationListComponent,
    DatePipe,
    IonButton,
    IonDatetime,
    IonIcon,
    IonModal,
    TranslocoPipe,
  ],
  template: `
    <div class="add-route-toolbar">
      <client-pages-railway-knowledge-add-route-knowledge-start-station-input />
      <div class="add-route-actions">
        <ion-button class="route-date" fill="outline" (click)="dateOpen.set(true)"><ion-icon slot="start" name="calendar-outline" />{{ day() | date: 'mediumDate' : undefined : 'en-US' }}</ion-button>
        <ion-button class="save-route" [disabled]="!route.isSavingAllowed() || saving.busy()" [attr.aria-busy]="saving.busy() || null" (click)="save()">{{ 'railwayKnowledge.save' | transloco }}</ion-button>
      </div>
    </div>
    <div class="add-route-body">
      <client-pages-railway-knowledge-add-route-knowledge-map class="add-route-map" />
      <div class="add-route-lists">
        <client-pages-railway-knowledge-add-route-knowledge-next-station-list class="next-station-list" />
        <client-pages-railway-knowledge-add-route-knowledge-station-list class="selected-station-list" />
      </div>
    </div>
    <ion-modal class="route-date-modal" [isOpen]="dateOpen()" (didDismiss)="dateOpen.set(false)">
      <ng-template>
        <ion-datetime class="route-date-picker" presentation="date" [value]="date()" (ionChange)="choose($event.detail.value)" />
      </ng-template>
    </ion-modal>
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
    }
    .add-route-toolbar {
      display: flex;
      align-items: center;
      gap: 1rem;
      padding: 0.5rem 1rem;
    }
    .add-route-actions {
      display: flex;
      gap: 0.5rem;
      margin-left: auto;
    }
    .add-route-body {
      display: flex;
      flex: 1 1 auto;
      min-height: 0;
    }
    .add-route-map {
      width: 55%;
    }
    .add-route-lists {
      display: flex;
      width: 45%;
      min-height: 0;
    }
    .add-route-lists > * {
      flex: 1 1 0;
      min-height: 0;
    }
    .route-date-modal {
      --width: 360px;
      --height: 400px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class AddRouteKnowledgePage implements LeaveGuarded {
  protected readonly route = inject(AddRouteStationService);
  private readonly dialogs = inject(KnowledgeDialogsService);
  private readonly toasts = injectChangeToasts();
  // The route is emptied only once the backend has answered: a second tap meanwhile would book it twice.
  protected readonly saving = userAction(() => this.saveRoute(), {
    context: 'AddRouteKnowledgePage',
    failureKey: 'railwayKnowledge.savingUnsuccessful',
    shownElsewhere: isSessionTimeout,
  });
  /** The day the route was driven, as the picker writes it. */
  readonly date = signal(toLocalDateString(new Date()));
  protected readonly day = computed(() => pickedDay(this.date()));
  protected readonly dateOpen = signal(false);

  constructor() {
    this.route.resetStationsAndSegment();
  }

  protected choose(value: string | string[] | null | undefined): void {
    if (typeof value === 'string') this.date.set(value);
    this.dateOpen.set(false);
  }

  save(): Promise<void> {
    return this.saving.run();
  }

  private async saveRoute(): Promise<void> {
    if (!this.route.getFirstStation() || !this.route.getLastStation()) return;
    const result = await this.route.saveRouteToServer(this.day());
    if (result !== 'ok') {
      this.toasts.failure('railwayKnowledge.savingUnsuccessful');
      return;
    }
    this.toasts.success('railwayKnowledge.savingSuccessful');
    this.route.resetStationsAndSegment();
    this.date.set(toLocalDateString(new Date()));
  }

  /** Asks before an unsaved route is left behind. */
  canLeave(): Promise<boolean> {
    if (!this.route.isSavingAllowed()) return Promise.resolve(true);
    return this.dialogs.confirm('railwayKnowledge.leaveAddRouteKnowledge', 'railwayKnowledge.leaveAddRouteKnowledgeConfirmMessage', {
      cancelKey: 'railwayKnowledge.cancel',
      confirmKey: 'railwayKnowledge.leave',
    });
  }
}
