import { ChangeDetectionStrategy, Component, computed, effect, inject, signal } from '@angular/core';
import { IonButton, IonItem, IonLabel, IonList, IonPopover } from '../../core/ionic/ionic';
import { IonSearchbar } from 'ionic-standalone-part/directives/searchbar';
import { TranslocoPipe } from '@jsverse/transloco';

import type { RailwayStation } from '../backend/railway-models';
import { RailwayStationsStore } from '../stations/railway-stations.store';
import { AddRouteStationService } from './add-route-station.service';

/** Offered at most; a short search word would list the whole network. */
export const START_STATION_LIMIT = 100;

export const startStationText = (station: RailwayStation) =>
  `${station.enhancedName ?? ''}${station.railwaySystemName ? ` (${station.railwaySystemName})` : ''}`;

/** The start station: searched for in a popover until one is chosen, then shown. */
@Component({
  selector: 'client-pages-railway-knowledge-add-route-knowledge-start-station-input',
  imports: [IonButton, IonItem, IonLabel, IonList, IonPopover, IonSearchbar, TranslocoPipe],
  template: `
    @if (route.getFirstStation(); as start) {
      <span class="start-station">{{ 'railwayKnowledge.startStation' | transloco }}: {{ start.enhancedName }}</span>
    } @else {
      <ion-button class="set-start-station" fill="outline" (click)="open($event)">{{ 'railwayKnowledge.setStartStation' | transloco }}</ion-button>
      <ion-popover
        class="start-station-popover"
        side="bottom"
        alignment="start"
        style="--width: 500px; --min-height: 300px; --max-height: 75vh"
        [showBackdrop]="false"
        [isOpen]="isOpen()"
        [event]="anchor()"
        (didDismiss)="isOpen.set(false)"
      >
        <ng-template>
          <ion-searchbar class="start-station-search" [placeholder]="'railwayKnowledge.enterFilter' | transloco" [value]="searchWord()" (ionInput)="searchWord.set($event.detail.value ?? '')" />
          <ion-list>
            @for (station of offered(); track station.id) {
              <ion-item class="start-station-entry" button [attr.data-id]="station.id" (click)="choose(station)">
                <ion-label>{{ text(station) }}</ion-label>
              </ion-item>
            }
          </ion-list>
        </ng-template>
      </ion-popover>
    }
  `,
  styles: ':host { display: flex; align-items: center; } .start-station { font-weight: 600; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class AddRouteStartStationInputComponent {
  protected readonly route = inject(AddRouteStationService);
  private readonly stations = inject(RailwayStationsStore);
  protected readonly searchWord = signal('');
  protected readonly isOpen = signal(false);
  protected readonly anchor = signal<Event | undefined>(undefined);
  protected readonly offered = computed(() => this.stations.filteredStartStations().slice(0, START_STATION_LIMIT));
  protected readonly text = startStationText;

  constructor() {
    effect(() => this.stations.updateStartStationSearchWord(this.searchWord()));
  }

  protected open(event: Event): void {
    this.anchor.set(event);
    this.isOpen.set(true);
  }

  protected choose(station: RailwayStation): void {
    this.isOpen.set(false);
    void this.route.addSelectedStation(station);
  }
}
