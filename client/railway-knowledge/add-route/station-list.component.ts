import { ChangeDetectionStrategy, Component, computed, inject, input, output } from '@angular/core';
import { IonIcon } from '../../core/ionic/ionic';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { trashOutline } from 'ionicons/icons';

import type { RailwayStation } from '../backend/railway-models';
import { StationHelper } from '../backend/station-helper';
import { KnowledgeDialogsService } from '../shared/knowledge-dialogs.service';
import { AddRouteStationService } from './add-route-station.service';

addIcons({ trashOutline });

type RouteStation = RailwayStation & { readonly isCalculated?: boolean | null };

/** One selected station: name, code and line. */
@Component({
  selector: 'client-pages-railway-knowledge-add-route-knowledge-station-list-item',
  imports: [IonIcon],
  template: `
    <div class="station-item" [attr.data-id]="station().id">
      <div class="station-text">
        <div class="station-name">{{ station().name }}{{ station().isCalculated ? ' *' : '' }}</div>
        <div class="station-code">{{ station().idCode }}</div>
        <div class="station-line">{{ lineName() }}</div>
      </div>
      @if (enableDeleteButton()) {
        <button type="button" class="delete-station" (click)="deleteClicked.emit(station())"><ion-icon name="trash-outline" /></button>
      }
    </div>
  `,
  styleUrl: '../shared/station-item.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class AddRouteStationListItemComponent {
  private readonly texts = inject(TranslocoService);
  readonly station = input.required<RouteStation>();
  readonly currentIndex = input(0);
  readonly enableDeleteButton = input(false);
  readonly deleteClicked = output<RouteStation>();

  protected readonly lineName = computed(() =>
    StationHelper.getRailwayLineName(this.station(), this.texts.translate('railwayKnowledge.startStation'), this.currentIndex()),
  );
}

/** The route so far; removing a station drops those after it too, so it asks unless it is the only one. */
@Component({
  selector: 'client-pages-railway-knowledge-add-route-knowledge-station-list',
  imports: [AddRouteStationListItemComponent, TranslocoPipe],
  template: `
    <h4 class="selected-heading">{{ 'railwayKnowledge.selectedStations' | transloco }}</h4>
    @for (station of route.selectedStations(); track $index) {
      <client-pages-railway-knowledge-add-route-knowledge-station-list-item
        [station]="station"
        [currentIndex]="$index"
        [enableDeleteButton]="true"
        (deleteClicked)="remove($event, $index)"
      />
    }
  `,
  styles: ':host { display: block; overflow-y: auto; } h4 { margin: 8px; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class AddRouteStationListComponent {
  protected readonly route = inject(AddRouteStationService);
  private readonly dialogs = inject(KnowledgeDialogsService);

  async remove(station: RailwayStation, index: number): Promise<void> {
    const alone = index === 0 && this.route.selectedStations().length === 1;
    if (!alone) {
      const confirmed = await this.dialogs.confirm('railwayKnowledge.removeStation', 'railwayKnowledge.removeStationConfirmMessage', { params: { name: station.name } });
      if (!confirmed) return;
    }
    await this.route.removeStationByIdCode(station.idCode);
  }
}
