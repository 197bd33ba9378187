import { ChangeDetectionStrategy, Component, DestroyRef, computed, effect, inject, untracked } from '@angular/core';
import { ActivatedRoute } from '@angular/router';
import { IonButton } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { SelectedRideNextAvailableStationSectionComponent } from './next-available-station-section.component';
import { SelectedRideButtonsComponent, type SelectedRideButtonAction } from './selected-ride-buttons.component';
import { SelectedRideLocoTypeSelectionComponent } from './loco-type-selection.component';
import { SelectedRideMapComponent } from './selected-ride-map.component';
import { SelectedRideStationListComponent } from './selected-ride-station-list.component';
import { TrackedRideActionsService } from './tracked-ride-actions.service';
import { type TrackedRideGap, isRideComplete } from './tracked-ride-gaps';
import { TrackedRideStore } from './tracked-ride.store';

/** The route's ride id: digits only. */
export function rideIdOf(parameter: string | null | undefined): number | null {
  return parameter && /^\d+$/.test(parameter) ? Number(parameter) : null;
}

/** One tracked ride: its gaps repaired on the list and the map, then added to the knowledge. */
@Component({
  selector: 'client-pages-railway-knowledge-selected-ride',
  imports: [
    IonButton,
    SelectedRideNextAvailableStationSectionComponent,
    SelectedRideButtonsComponent,
    SelectedRideLocoTypeSelectionComponent,
    SelectedRideMapComponent,
    SelectedRideStationListComponent,
    TranslocoPipe,
  ],
  template: `
    @if (store.selectedRide(); as ride) {
      <div class="ride-toolbar">
        <ion-button class="ride-back" fill="outline" (click)="act('Cancel')">{{ 'railwayKnowledge.back' | transloco }}</ion-button>
        <client-pages-railway-knowledge-selected-ride-loco-type-selection />
        <client-pages-railway-knowledge-selected-ride-buttons class="ride-buttons" [selectedRideValid]="selectedRideValid()" [busy]="actions.busy()" (selectedRideButtonClicked)="act($event)" />
      </div>
      <div class="ride-body">
        <client-pages-railway-knowledge-selected-ride-map class="ride-map" />
        <div class="ride-lists">
          @if (store.selectedStation() && store.nextAvailableStations(); as offered) {
            <client-pages-railway-knowledge-selected-ride-next-available-station-section
              class="offered-section"
              [selectedRide]="ride"
              [nextAvailableStationData]="offered"
              [selectedStation]="store.selectedStation()"
            />
          }
          <client-pages-railway-knowledge-selected-ride-station-list
            class="station-list"
            [selectedRide]="ride"
            [stationList]="store.trackedRideStations()"
            (gapSelected)="pickGap($event)"
          />
        </div>
      </div>
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
    }
    .ride-toolbar {
      display: flex;
      align-items: center;
      gap: 1rem;
      padding: 0.5rem 1rem;
    }
    .ride-buttons {
      margin-left: auto;
    }
    .ride-body {
      display: flex;
      flex: 1 1 auto;
      min-height: 0;
    }
    .ride-map {
      width: 55%;
    }
    .ride-lists {
      display: flex;
      width: 45%;
      min-height: 0;
    }
    .ride-lists > * {
      flex: 1 1 0;
      min-height: 0;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SelectedRidePage {
  protected readonly store = inject(TrackedRideStore);
  protected readonly actions = inject(TrackedRideActionsService);
  private readonly rideId = rideIdOf(inject(ActivatedRoute).snapshot.paramMap.get('rideId'));

  protected readonly selectedRideValid = computed(() => isRideComplete(this.store.trackedRideStations()));

  constructor() {
    effect(() => {
      const loaded = this.store.loaded();
      const selected = this.store.selectedRide();
      untracked(() => {
        if (loaded && this.rideId !== null && !selected && !this.selectedOnce) {
          this.selectedOnce = true;
          this.store.setSelectedRideById(this.rideId);
        }
      });
    });
    inject(DestroyRef).onDestroy(() => {
      this.store.unsetSelectedRide();
      this.store.unsetNextAvailableStations();
      this.store.setSelectedStation(null);
    });
  }

  private selectedOnce = false;

  protected pickGap(gap: TrackedRideGap): void {
    this.store.setSelectedGap(gap);
    this.store.setSelectedStation(gap.lastValidStation);
    void this.store.getNextAvailableStations(gap.lastValidStation.id, gap.previousStation?.id);
  }

  protected act(action: SelectedRideButtonAction): void {
    const ride = this.store.selectedRide();
    if (!ride) return;
    if (action === 'Save') void this.actions.save(ride);
    else if (action === 'Delete') void this.actions.remove(ride);
    else if (action === 'Revert') void this.actions.revert(ride);
    else void this.actions.back();
  }
}
