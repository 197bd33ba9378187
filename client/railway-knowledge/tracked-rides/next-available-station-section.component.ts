import { ChangeDetectionStrategy, Component, inject, input, output } from '@angular/core';
import { IonButton } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import type { TrackedRide } from '../backend/railway-models';
import { SelectedRideStationListItemComponent } from './selected-ride-station-list.component';
import type { GapStation, NextJunction, OfferedStation, OfferedStations } from './tracked-ride-gaps';
import { TrackedRideStore } from './tracked-ride.store';

/** An offered entry: a station, or a junction's station with the stations before it. */
export type OfferedEntry = OfferedStation & { readonly stationsBetween?: readonly OfferedStation[] };

/** The list key of an offered entry: a station on two lines is offered twice. */
export const offeredKey = (entry: OfferedStation) => `${entry.id}-${entry.railwaySystemLine?.[0]?.id ?? ''}`;

/** The pick an entry stands for. */
export function pickOf(entry: OfferedEntry): GapStation | NextJunction {
  if (!entry.stationsBetween) return entry;
  const { stationsBetween, ...junction } = entry;
  return { junction, stationsBetween, finishesTrackedRideGap: entry.finishesTrackedRideGap };
}

@Component({
  selector: 'client-pages-railway-knowledge-selected-ride-next-station-list',
  imports: [SelectedRideStationListItemComponent, TranslocoPipe],
  template: `
    <h4 class="offered-heading">{{ headerTitle() | transloco }}</h4>
    @if (selectedStation(); as from) {
      <div class="offered-from">{{ 'railwayKnowledge.from' | transloco }} {{ from.name }}</div>
    }
    @for (entry of nextAvailableStationsInputData(); track key(entry)) {
      <client-pages-railway-knowledge-selected-ride-station-list-item
        class="offered-entry"
        [attr.data-key]="key(entry)"
        [station]="entry"
        [currentIndex]="0"
        [showNextStations]="true"
        (click)="addStation.emit(pick(entry))"
      />
    }
  `,
  styles: ':host { display: block; } .offered-entry { display: block; cursor: pointer; } h4 { margin: 8px; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SelectedRideNextStationListComponent {
  readonly headerTitle = input.required<string>();
  readonly selectedStation = input<GapStation | null>(null);
  readonly nextAvailableStationsInputData = input.required<readonly OfferedEntry[]>();
  readonly addStation = output<GapStation | NextJunction>();
  protected readonly key = offeredKey;
  protected readonly pick = pickOf;
}

/** What may follow the selected station, and "Finish later". */
@Component({
  selector: 'client-pages-railway-knowledge-selected-ride-next-available-station-section',
  imports: [IonButton, SelectedRideNextStationListComponent, TranslocoPipe],
  template: `
    @if (nextAvailableStationData().nextStations.length) {
      <client-pages-railway-knowledge-selected-ride-next-station-list
        class="next-stations"
        headerTitle="railwayKnowledge.nextStations"
        [selectedStation]="selectedStation()"
        [nextAvailableStationsInputData]="nextAvailableStationData().nextStations"
        (addStation)="add($event)"
      />
    }
    @if (nextAvailableStationData().junctions.length) {
      <client-pages-railway-knowledge-selected-ride-next-station-list
        class="next-junctions"
        headerTitle="railwayKnowledge.nextJunctions"
        [selectedStation]="selectedStation()"
        [nextAvailableStationsInputData]="junctionEntries()"
        (addStation)="add($event)"
      />
    }
    <ion-button class="finish-later" color="danger" (click)="store.resetNextAvailableStationsAndJunctionData()">{{ 'railwayKnowledge.finishLater' | transloco }}</ion-button>
  `,
  styles: ':host { display: block; overflow-y: auto; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SelectedRideNextAvailableStationSectionComponent {
  protected readonly store = inject(TrackedRideStore);
  readonly selectedRide = input.required<TrackedRide>();
  readonly nextAvailableStationData = input.required<OfferedStations>();
  readonly selectedStation = input<GapStation | null>(null);

  protected junctionEntries(): OfferedEntry[] {
    return this.nextAvailableStationData().junctions.map((entry) => ({ ...entry.junction, stationsBetween: entry.stationsBetween, finishesTrackedRideGap: entry.finishesTrackedRideGap }));
  }

  protected add(pick: GapStation | NextJunction): void {
    void this.store.addStationOrJunction(pick, this.selectedRide());
  }
}
