import { ChangeDetectionStrategy, Component, DestroyRef, effect, inject, untracked } from '@angular/core';
import { FormControl, ReactiveFormsModule } from '@angular/forms';
import { TranslocoPipe } from '@jsverse/transloco';

import { DateService } from '../core/clock/date.service';
import { toLocalDateString } from '../core/clock/calendar';
import { DRIVE_CONFIG_STYLES } from '../drive/drive-page-styles';
import { DriveStore, type LocoType } from '../drive/drive.store';
import { DriveConfigDateSelectionComponent } from '../ui-components/drive-config/drive-config-date-selection.component';
import { DriveConfigNumberInputComponent } from '../ui-components/drive-config/drive-config-number-input.component';
import { RideStore } from './ride.store';
import { TrackRideLocoTypeSelectionComponent } from './track-ride-loco-type-selection.component';

/** Date (today, not chosen here), train number and locomotive types of the next ride. */
@Component({
  selector: 'client-pages-track-ride-config-mode',
  imports: [ReactiveFormsModule, TranslocoPipe, DriveConfigDateSelectionComponent, DriveConfigNumberInputComponent, TrackRideLocoTypeSelectionComponent],
  template: `
    <div class="config">
      <tamorlink-ui-components-drive-config-date-selection id="track-ride-date" [formControl]="date" />
      <tamorlink-ui-components-drive-config-number-input id="track-ride-train-number" [formControl]="trainNumber" [label]="'trackRide.trainNumber' | transloco" />
      <client-pages-track-ride-config-mode-loco-type-selection
        id="track-ride-loco-types"
        [label]="'trackRide.locoType' | transloco"
        [value]="drive.selectedLocoTypes()"
        [disabled]="rides.rideRunning()"
        (valueChange)="chooseLocoTypes($event)"
      />
    </div>
  `,
  styles: [
    DRIVE_CONFIG_STYLES,
    `
      :host {
        display: block;
        height: 100%;
      }
    `,
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackRideConfigModeComponent {
  protected readonly drive = inject(DriveStore);
  protected readonly rides = inject(RideStore);
  private readonly dates = inject(DateService);

  // The date is always today's and never written back.
  protected readonly date = new FormControl<string | null>({ value: toLocalDateString(this.dates.localToday()), disabled: true });
  protected readonly trainNumber = new FormControl<number | null>(this.drive.selectedTrainNumber());
  protected readonly locoTypes = new FormControl<readonly LocoType['id'][]>(this.drive.selectedLocoTypes(), { nonNullable: true });

  constructor() {
    effect(() => {
      const today = toLocalDateString(this.dates.localToday());
      const train = this.drive.selectedTrainNumber();
      const types = this.drive.selectedLocoTypes();
      untracked(() => {
        if (this.date.value !== today) this.date.setValue(today, { emitEvent: false });
        if (this.trainNumber.value !== train) this.trainNumber.setValue(train, { emitEvent: false });
        if (this.locoTypes.value !== types) this.locoTypes.setValue(types, { emitEvent: false });
      });
    });
    effect(() => {
      const trainLocked = this.drive.running();
      const typesLocked = this.rides.rideRunning();
      untracked(() => {
        for (const [control, locked] of [
          [this.trainNumber, trainLocked],
          [this.locoTypes, typesLocked],
        ] as const) {
          if (locked && control.enabled) control.disable({ emitEvent: false });
          if (!locked && control.disabled) control.enable({ emitEvent: false });
        }
      });
    });
    const subscription = this.trainNumber.valueChanges.subscribe(() => this.drive.updateFromField('selectedTrainNumber', this.trainNumber));
    inject(DestroyRef).onDestroy(() => subscription.unsubscribe());
  }

  protected chooseLocoTypes(types: readonly LocoType['id'][]): void {
    this.locoTypes.setValue(types);
    this.drive.updateFromField('selectedLocoTypes', this.locoTypes);
  }
}
