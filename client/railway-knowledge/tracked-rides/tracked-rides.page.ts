import { ChangeDetectionStrategy, Component, inject, input } from '@angular/core';
import { RouterLink } from '@angular/router';
import { IonButton, IonIcon } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { warningOutline } from 'ionicons/icons';

import type { TrackedRide } from '../backend/railway-models';
import { TrackedRideStore } from './tracked-ride.store';

addIcons({ warningOutline });

/** The tracked rides in the order received; a row opens its ride in place of the list. */
@Component({
  selector: 'client-pages-railway-knowledge-tracked-rides-table',
  imports: [IonIcon, RouterLink, TranslocoPipe],
  template: `
    <table class="tracked-rides-table">
      <thead>
        <tr>
          <th class="flag-column"></th>
          <th>{{ 'railwayKnowledge.tableColumn.from' | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.to' | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.trainNumber' | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.date' | transloco }}</th>
        </tr>
      </thead>
      <tbody>
        @for (ride of rides(); track ride.id) {
          <tr class="tracked-ride-row" [attr.data-id]="ride.id" [routerLink]="[ride.id]" [replaceUrl]="true">
            <td class="flag-column">
              @if (ride.failed) {
                <ion-icon class="failed-ride" name="warning-outline" color="danger" />
              }
            </td>
            <td>{{ ride.startStation?.enhancedName ?? '' }}</td>
            <td>{{ ride.endStation?.enhancedName ?? '' }}</td>
            <td>{{ ride.trainNumber }}</td>
            <td>{{ ride.createdAt }}</td>
          </tr>
        }
      </tbody>
    </table>
  `,
  styles: `
    :host {
      display: block;
      overflow-y: auto;
    }
    table {
      width: 100%;
      border-collapse: collapse;
    }
    th,
    td {
      padding: 8px;
      text-align: left;
    }
    .flag-column {
      width: 44px;
      max-width: 44px;
    }
    .tracked-ride-row {
      cursor: pointer;
      border-bottom: 1px solid var(--ion-color-step-150, #ddd);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackedRidesTableComponent {
  readonly rides = input.required<readonly TrackedRide[]>();
}

@Component({
  selector: 'client-pages-railway-knowledge-tracked-rides',
  imports: [IonButton, TrackedRidesTableComponent, TranslocoPipe],
  template: `
    <div class="tracked-rides-toolbar">
      <ion-button class="reload-rides" fill="outline" (click)="store.reload()">{{ 'railwayKnowledge.reload' | transloco }}</ion-button>
    </div>
    <client-pages-railway-knowledge-tracked-rides-table [rides]="store.trackedRides()" />
  `,
  styles: ':host { display: flex; flex-direction: column; height: 100%; } .tracked-rides-toolbar { padding: 0.5rem 1rem; } client-pages-railway-knowledge-tracked-rides-table { flex: 1 1 auto; min-height: 0; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackedRidesPage {
  protected readonly store = inject(TrackedRideStore);
}
