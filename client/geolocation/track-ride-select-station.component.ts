import { DecimalPipe } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, inject, input, linkedSignal, signal } from '@angular/core';
import {
  IonButton,
  IonContent,
  IonFooter,
  IonIcon,
  IonInfiniteScroll,
  IonInfiniteScrollContent,
  IonItem,
  IonItemDivider,
  IonLabel,
  IonList,
  ModalController,
} from '../core/ionic/ionic';
import { IonSearchbar } from 'ionic-standalone-part/directives/searchbar';
import { TranslocoPipe } from '@jsverse/transloco';

import { HighlightSearchTermPipe } from '../core/pipes/highlight-search-term.pipe';
import type { GeoStation } from '../drive/drive.store';
import { type StationChoice, type StationSearchRow, searchStations } from './station-search';
import { TrackRideService } from './track-ride.service';

export const STATION_PAGE_SIZE = 50;

/** The start or end station: the nearby ones (the nearest preselected) or a search over all. */
@Component({
  selector: 'client-pages-track-ride-select-station',
  imports: [
    DecimalPipe,
    HighlightSearchTermPipe,
    IonButton,
    IonContent,
    IonFooter,
    IonIcon,
    IonInfiniteScroll,
    IonInfiniteScrollContent,
    IonItem,
    IonItemDivider,
    IonLabel,
    IonList,
    IonSearchbar,
    TranslocoPipe,
  ],
  template: `
    <ion-content class="ion-padding station-select">
      <h2 class="station-select-title">{{ titleKey() | transloco }}</h2>
      @if (manual()) {
        <ion-searchbar
          class="station-search"
          [placeholder]="'trackRide.searchStation' | transloco"
          [value]="searchWord()"
          [debounce]="0"
          (ionInput)="searchWord.set($any($event).detail.value ?? '')"
        />
      } @else {
        <p class="station-nearby-line">{{ 'trackRide.nearestStations' | transloco }}</p>
      }
      @if (warning()) {
        <p class="station-warning" role="alert"><ion-icon name="warning-outline" /> {{ warning()! | transloco }}</p>
      }
      <ion-list class="station-list">
        @if (canConfirm()) {
          @for (row of shownRows(); track row.station.uopId; let i = $index) {
            @if (row.byName && i === firstNameRow() && i > 0) {
              <ion-item-divider class="station-divider" />
            }
            <ion-item class="station-row" button [detail]="false" [class.selected]="isSelected(row.station)" (click)="select(row.station)">
              <ion-icon slot="start" class="station-check" [class.hidden]="!isSelected(row.station)" name="checkmark-outline" />
              <ion-label>
                <span class="station-code">{{ row.station.idCode }}</span> –
                @if (row.byName) {
                  <span class="station-name" [innerHTML]="row.station.name | highlightSearchTerm: searchWord()"></span>
                } @else {
                  <span class="station-name">{{ row.station.name }}</span>
                }
                @if (row.station.distance !== undefined) {
                  {{ ' ' }}<span class="station-distance">{{ row.station.distance | number: '1.0-0' : 'en-US' }} m</span>
                }
              </ion-label>
            </ion-item>
          }
        } @else {
          <ion-item class="station-empty" lines="none">
            <ion-icon slot="start" name="warning-outline" />
            <ion-label class="ion-text-wrap" [innerHTML]="emptyListKey() | transloco"></ion-label>
          </ion-item>
        }
      </ion-list>
      <ion-infinite-scroll threshold="150px" [disabled]="allShown()" (ionInfinite)="showMore($event)">
        <ion-infinite-scroll-content />
      </ion-infinite-scroll>
    </ion-content>
    <ion-footer class="station-select-footer">
      <div class="buttons">
        <ion-button class="station-cancel" fill="clear" (click)="cancel()">{{ 'trackRide.cancelStationSelect' | transloco }}</ion-button>
        <ion-button class="station-mode" [fill]="canConfirm() ? 'clear' : 'solid'" (click)="toggleMode()">
          {{ (manual() ? 'trackRide.nearestStationSelect' : 'trackRide.manualStationSelect') | transloco }}
        </ion-button>
        @if (canConfirm()) {
          <ion-button class="station-confirm" (click)="confirm()">{{ confirmKey() | transloco }}</ion-button>
        }
      </div>
      @if (manual()) {
        <small class="station-hint">{{ 'trackRide.searchHint' | transloco }}</small>
      }
    </ion-footer>
  `,
  styles: `
    .station-warning {
      color: var(--ion-color-warning-shade, #e0ac08);
      display: flex;
      align-items: center;
      gap: 4px;
    }
    .station-check.hidden {
      visibility: hidden;
    }
    .station-distance {
      margin-left: 8px;
      color: var(--ion-color-medium);
    }
    .station-divider {
      min-height: 1px;
    }
    .station-select-footer {
      padding: 8px 16px;
    }
    .station-select-footer .buttons {
      display: flex;
      justify-content: flex-end;
      flex-wrap: wrap;
      gap: 8px;
    }
    .station-hint {
      display: block;
      text-align: right;
      color: var(--ion-color-medium);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackRideSelectStationComponent {
  private readonly modals = inject(ModalController);
  private readonly service = inject(TrackRideService);

  readonly titleKey = input.required<string>();
  readonly confirmKey = input.required<string>();
  readonly emptyListKey = input.required<string>();
  readonly nearestStations = input.required<readonly StationChoice[]>();

  protected readonly manual = signal(false);
  protected readonly searchWord = signal('');
  protected readonly warning = signal<string | null>(null);
  /** The nearest is preselected, so confirming at once takes it. */
  protected readonly selected = linkedSignal<StationChoice | null>(() => this.nearestStations()[0] ?? null);

  protected readonly rows = computed<readonly StationSearchRow[]>(() =>
    this.manual() ? searchStations(this.service.enhancedStations(), this.searchWord()) : this.nearestStations().map((station) => ({ station, byName: false })),
  );
  protected readonly canConfirm = computed(() => this.manual() || this.nearestStations().length > 0);
  /** One page again whenever the list changes. */
  private readonly visibleCount = linkedSignal({ source: this.rows, computation: () => STATION_PAGE_SIZE });
  protected readonly shownRows = computed(() => this.rows().slice(0, this.visibleCount()));
  protected readonly allShown = computed(() => this.visibleCount() >= this.rows().length);
  protected readonly firstNameRow = computed(() => this.rows().findIndex((row) => row.byName));

  protected isSelected(station: GeoStation): boolean {
    return this.selected()?.uopId === station.uopId;
  }

  protected select(station: StationChoice): void {
    this.selected.set(station);
    this.warning.set(null);
  }

  protected showMore(event: Event): void {
    this.visibleCount.update((count) => Math.min(count + STATION_PAGE_SIZE, this.rows().length));
    void (event.target as HTMLIonInfiniteScrollElement).complete();
  }

  protected toggleMode(): void {
    this.manual.update((manual) => !manual);
    this.selected.set(null);
    this.searchWord.set('');
    this.warning.set(null);
  }

  protected confirm(): void {
    const station = this.selected();
    if (!station) {
      this.warning.set('trackRide.noStationSelected');
      return;
    }
    void this.modals.dismiss(station, 'confirm');
  }

  protected cancel(): void {
    void this.modals.dismiss(undefined, 'cancel');
  }
}
