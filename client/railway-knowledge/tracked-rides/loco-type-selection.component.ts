import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { IonSelectOption } from '../../core/ionic/ionic';
import { IonSelect } from 'ionic-standalone-part/directives/select';
import { TranslocoPipe } from '@jsverse/transloco';

import { LocoTypeStore } from '../loco-types/loco-type.store';
import { TrackedRideStore } from './tracked-ride.store';

const MAX_LOCO_TYPES = 2;

/** Up to two of the active loco types for the ride's knowledge. */
@Component({
  selector: 'client-pages-railway-knowledge-selected-ride-loco-type-selection',
  imports: [IonSelect, IonSelectOption, TranslocoPipe],
  template: `
    @if (locoTypes.activeLocoTypes().length) {
      <ion-select
        class="loco-type-select"
        interface="popover"
        [multiple]="true"
        [label]="'railwayKnowledge.selectUpToTwoLocoTypes' | transloco"
        labelPlacement="floating"
        [value]="selected()"
        (ionChange)="change($event.detail.value)"
      >
        <!-- An open popover follows added and removed options only: a changed flag makes the option anew. -->
        @for (type of locoTypes.activeLocoTypes(); track type.id + ':' + disabled(type.id)) {
          <ion-select-option [value]="type.id" [disabled]="disabled(type.id)">
            {{ type.locoTypeShort }}{{ type.locoTypeLong ? ' (' + type.locoTypeLong + ')' : '' }}
          </ion-select-option>
        }
      </ion-select>
    } @else {
      <span class="no-loco-types">{{ 'railwayKnowledge.noActiveLocoTypesAvailable' | transloco }}</span>
    }
  `,
  styles: ':host { display: block; min-width: 16rem; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SelectedRideLocoTypeSelectionComponent {
  protected readonly locoTypes = inject(LocoTypeStore);
  private readonly store = inject(TrackedRideStore);
  protected readonly selected = computed(() => [...this.store.selectedLocoTypeIds()]);
  protected readonly full = computed(() => this.selected().length >= MAX_LOCO_TYPES);

  protected disabled(id: number): boolean {
    return this.full() && !this.selected().includes(id);
  }

  protected change(value: unknown): void {
    const ids = Array.isArray(value) ? value.filter((id): id is number => typeof id === 'number') : [];
    this.store.changeSelectedLocoTypeIds(ids.slice(0, MAX_LOCO_TYPES));
  }
}
