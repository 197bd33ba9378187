import { ChangeDetectionStrategy, Component, computed, inject, input, output } from '@angular/core';
import { IonIcon } from '../../core/ionic/ionic';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { addOutline, flagOutline, trashOutline } from 'ionicons/icons';

import type { TrackedRide, TrackedRideStation } from '../backend/railway-models';
import { StationHelper } from '../backend/station-helper';
import { type GapStation, type OfferedStation, type TrackedRideGap, entryText, gapAt } from './tracked-ride-gaps';
import { TrackedRideStore } from './tracked-ride.store';

addIcons({ addOutline, flagOutline, trashOutline });

/** The bar after a station that a gap follows: violet while open, green while being repaired. */
@Component({
  selector: 'client-pages-railway-knowledge-selected-ride-station-list-item-gap',
  imports: [IonIcon],
  template: `<button type="button" class="gap-bar" [class.selected-gap]="selectedGapActive()" (click)="pick()"><ion-icon name="add-outline" /></button>`,
  styles: `
    .gap-bar {
      display: flex;
      justify-content: center;
      width: 100%;
      margin: 2px 0;
      border: 0;
      border-radius: 4px;
      color: #fff;
      background: #8f00ff;
      cursor: pointer;
    }
    .gap-bar.selected-gap {
      background: #8f0;
      cursor: default;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SelectedRideStationListItemGapComponent {
  readonly selectedGapActive = input(false);
  readonly gapSelected = output<void>();

  protected pick(): void {
    if (!this.selectedGapActive()) this.gapSelected.emit();
  }
}

/** One station: name, code, line, what may follow it, and its gap bar. */
@Component({
  selector: 'client-pages-railway-knowledge-selected-ride-station-list-item',
  imports: [IonIcon, SelectedRideStationListItemGapComponent, TranslocoPipe],
  template: `
    <div class="station-item" [attr.data-id]="station().id">
      <div class="station-text">
        <div class="station-name">
          {{ station().name }}{{ calculated() ? ' *' : '' }}
          @if (finishes()) {
            <ion-icon class="finishes-gap" name="flag-outline" />
          }
        </div>
        <div class="station-code">{{ station().idCode }}</div>
        <div class="station-line">{{ lineName() }}</div>
        @if (showNextStations() && nextStations().length) {
          <div class="following">
            {{ (nextStations().length === 1 ? 'railwayKnowledge.followingStation' : 'railwayKnowledge.followingStations') | transloco }}:
            {{ nextStations().join(', ') }}
          </div>
        }
      </div>
      @if (enableDeleteButton() && !store.selectedGap()) {
        <button type="button" class="delete-station" [disabled]="store.repairing()" (click)="$event.stopPropagation(); deleteClicked.emit(station())"><ion-icon name="trash-outline" /></button>
      }
    </div>
    @if (showGap() && station().nextIsMissing) {
      <client-pages-railway-knowledge-selected-ride-station-list-item-gap
        [selectedGapActive]="store.selectedGap()?.lastValidStation?.id === station().id"
        (gapSelected)="gapSelected.emit(station())"
      />
    }
  `,
  styleUrl: '../shared/station-item.scss',
  styles: '.finishes-gap { color: #d4af37; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SelectedRideStationListItemComponent {
  protected readonly store = inject(TrackedRideStore);
  private readonly texts = inject(TranslocoService);
  readonly station = input.required<GapStation & Partial<Pick<TrackedRideStation, 'isCalculated' | 'nextIsMissing'>> & Partial<Pick<OfferedStation, 'finishesTrackedRideGap'>>>();
  readonly currentIndex = input(0);
  readonly showGap = input(false);
  readonly showNextStations = input(false);
  readonly enableDeleteButton = input(false);
  readonly deleteClicked = output<GapStation>();
  readonly gapSelected = output<GapStation>();

  protected readonly calculated = computed(() => this.station().isCalculated === true);
  protected readonly finishes = computed(() => this.station().finishesTrackedRideGap === true);
  protected readonly lineName = computed(() =>
    StationHelper.getRailwayLineName(this.station(), this.texts.translate('railwayKnowledge.startStation'), this.currentIndex()),
  );
  protected readonly nextStations = computed(() => (this.station().nextStations ?? []).map(entryText));
}

/** The heading: the ride's start and end, its date and train number. */
@Component({
  selector: 'client-pages-railway-knowledge-selected-ride-station-list-header',
  imports: [TranslocoPipe],
  template: `
    <h3 class="ride-heading">
      {{ 'railwayKnowledge.trackedRideFrom' | transloco }} {{ trackedRide().startStation?.idCode ?? '' }} {{ 'railwayKnowledge.to' | transloco }}
      {{ trackedRide().endStation?.idCode ?? '' }}
    </h3>
    <div class="ride-date">{{ 'railwayKnowledge.date' | transloco }}: {{ trackedRide().createdAt }}</div>
    <div class="ride-train">{{ 'railwayKnowledge.trainNumber' | transloco }}: {{ trackedRide().trainNumber }}</div>
  `,
  styles: ':host { display: block; padding: 0 8px 8px; } h3 { margin: 8px 0 4px; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SelectedRideStationListHeaderComponent {
  readonly trackedRide = input.required<TrackedRide>();
}

/** The ride's stations with their gaps; the middle ones can be removed while no gap is repaired. */
@Component({
  selector: 'client-pages-railway-knowledge-selected-ride-station-list',
  imports: [SelectedRideStationListHeaderComponent, SelectedRideStationListItemComponent],
  template: `
    <client-pages-railway-knowledge-selected-ride-station-list-header [trackedRide]="selectedRide()" />
    @for (station of stationList(); track $index) {
      <client-pages-railway-knowledge-selected-ride-station-list-item
        [station]="station"
        [currentIndex]="$index"
        [showGap]="true"
        [enableDeleteButton]="$index > 0 && $index < stationList().length - 1"
        (deleteClicked)="remove($index)"
        (gapSelected)="pickGap($index)"
      />
    }
  `,
  styles: ':host { display: block; overflow-y: auto; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SelectedRideStationListComponent {
  private readonly store = inject(TrackedRideStore);
  readonly selectedRide = input.required<TrackedRide>();
  readonly stationList = input.required<readonly TrackedRideStation[]>();
  readonly gapSelected = output<TrackedRideGap>();

  protected pickGap(index: number): void {
    // A bar after the last station has nothing to close towards.
    if (index < 0 || index >= this.stationList().length - 1) return;
    this.gapSelected.emit(gapAt(this.stationList(), index));
  }

  protected remove(index: number): void {
    void this.store.removeStation(this.selectedRide(), index);
  }
}
