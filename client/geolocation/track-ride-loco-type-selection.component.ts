import { ChangeDetectionStrategy, Component, computed, inject, input, model } from '@angular/core';
import { IonSelectOption } from '../core/ionic/ionic';
import { IonSelect } from 'ionic-standalone-part/directives/select';

import { DriveStore, type LocoType } from '../drive/drive.store';

export const MAX_LOCO_TYPES = 2;

/** "BR 146 (Elektrolok)", or the short name alone without a long one. */
export const locoTypeLabel = (type: LocoType) => (type.typeLong ? `${type.typeShort} (${type.typeLong})` : type.typeShort);

/** Up to two of the user's locomotive types; once two are chosen the others are disabled. */
@Component({
  selector: 'client-pages-track-ride-config-mode-loco-type-selection',
  imports: [IonSelect, IonSelectOption],
  template: `
    <ion-select
      class="loco-type-select"
      interface="popover"
      labelPlacement="floating"
      [multiple]="true"
      [label]="label()"
      [value]="value()"
      [disabled]="disabled()"
      (ionChange)="choose($any($event).detail.value)"
    >
      @for (type of drive.locoTypes(); track type.id) {
        <ion-select-option [value]="type.id" [disabled]="full() && !value().includes(type.id)">{{ labelOf(type) }}</ion-select-option>
      }
    </ion-select>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackRideLocoTypeSelectionComponent {
  protected readonly drive = inject(DriveStore);
  readonly label = input('');
  readonly value = model<readonly LocoType['id'][]>([]);
  readonly disabled = input(false);
  protected readonly full = computed(() => this.value().length >= MAX_LOCO_TYPES);
  protected readonly labelOf = locoTypeLabel;

  protected choose(chosen: readonly LocoType['id'][] | null | undefined): void {
    // The popover may hand over more when options were picked quickly; the first two count.
    this.value.set((chosen ?? []).slice(0, MAX_LOCO_TYPES));
  }
}
