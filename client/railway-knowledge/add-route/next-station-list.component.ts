import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { TranslocoPipe } from '@jsverse/transloco';

import { ToastService } from '../../core/dialogs/toast.service';
import type { RailwayStation } from '../backend/railway-models';
import { StationHelper } from '../backend/station-helper';
import { type GapStation, entryText } from '../tracked-rides/tracked-ride-gaps';
import { AddRouteStationService, type NextPossibleStationEntry } from './add-route-station.service';

export interface NextStationSections {
  readonly stations: readonly NextPossibleStationEntry[];
  readonly junctions: readonly NextPossibleStationEntry[];
}

/**
 * "Next stations": every entry reached directly, once per station code and line; "Next
 * junctions": the junctions further on, then the direct ones again.
 */
export function nextStationSections(entries: readonly NextPossibleStationEntry[]): NextStationSections {
  const seen = new Set<string>();
  const stations = entries.filter((entry) => {
    if (entry.stationsBetween.length > 0) return false;
    const key = JSON.stringify([entry.junction.idCode ?? null, entry.junction.railwaySystemLine?.[0]?.id ?? null]);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  const further = entries.filter((entry) => entry.type === 'junction' && entry.stationsBetween.length > 0);
  return { stations, junctions: [...further, ...stations.filter((entry) => entry.type === 'junction')] };
}

/** What may follow the last selected station, picked from the list. */
@Component({
  selector: 'client-pages-railway-knowledge-add-route-knowledge-next-station-list',
  imports: [TranslocoPipe],
  template: `
    @for (section of shown(); track section.name) {
      <section [class]="section.css">
        <h4 class="offered-heading">
          {{ section.name | transloco }}
          @if (section.css === 'next-stations' && route.selectedStation(); as from) {
            <span class="offered-from">{{ 'railwayKnowledge.from' | transloco }} {{ from.name }}</span>
          }
        </h4>
        @for (entry of section.entries; track $index) {
          <button type="button" class="offered-entry station-item" [attr.data-id]="entry.junction.id" [disabled]="route.nextLoading()" (click)="pick(entry)">
            <span class="station-name">{{ entry.junction.name }}</span>
            <span class="station-code">{{ entry.junction.idCode }}</span>
            <span class="station-line">{{ lineName(entry.junction) }}</span>
            @if (following(entry.junction); as next) {
              @if (next.length) {
                <span class="following">
                  {{ (next.length === 1 ? 'railwayKnowledge.followingStation' : 'railwayKnowledge.followingStations') | transloco }}: {{ next.join(', ') }}
                </span>
              }
            }
          </button>
        }
      </section>
    }
  `,
  styleUrl: '../shared/station-item.scss',
  styles: `
    :host {
      display: block;
      overflow-y: auto;
    }
    h4 {
      margin: 8px;
    }
    .offered-from {
      display: block;
      font-size: 0.8em;
      font-weight: normal;
    }
    .offered-entry {
      flex-direction: column;
      align-items: flex-start;
      width: 100%;
      border-width: 0 0 1px;
      background: none;
      color: inherit;
      text-align: left;
      cursor: pointer;
    }
    .offered-entry:disabled {
      cursor: progress;
      opacity: 0.6;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class AddRouteNextStationListComponent {
  protected readonly route = inject(AddRouteStationService);
  private readonly toasts = inject(ToastService);
  /** The entry clicked last in this list. */
  private lastPickedId: number | undefined;

  protected readonly shown = computed(() => {
    const { stations, junctions } = nextStationSections(this.route.nextPossibleStations()[0].list);
    return [
      { css: 'next-stations', name: 'railwayKnowledge.nextStations', entries: stations },
      { css: 'next-junctions', name: 'railwayKnowledge.nextJunctions', entries: junctions },
    ].filter((section) => section.entries.length > 0);
  });

  protected lineName(station: RailwayStation): string {
    return StationHelper.getRailwayLineName(station);
  }

  protected following(station: GapStation): string[] {
    return (station.nextStations ?? []).map(entryText);
  }

  pick(entry: NextPossibleStationEntry): void {
    // A repeated click adds nothing; once the route no longer ends there (saved, shortened, or
    // continued on the map) the same entry is a new pick.
    if (this.route.nextLoading()) return;
    if (entry.junction.id === this.lastPickedId && this.route.getLastStation()?.id === this.lastPickedId) return;
    this.lastPickedId = entry.junction.id;
    if (entry.type === 'junction' || entry.type === 'station') {
      void this.route.addOffered(entry.stationsBetween, entry.junction);
    } else {
      void this.toasts.showErrorMessage('Error', 'Unknown station type.');
    }
  }
}
