import { ChangeDetectionStrategy, Component, DestroyRef, effect, inject, untracked } from '@angular/core';
import { FormControl, FormGroup, ReactiveFormsModule } from '@angular/forms';
import { TranslocoPipe } from '@jsverse/transloco';

import { DriveConfigDateSelectionComponent } from '../../../ui-components/drive-config/drive-config-date-selection.component';
import { DriveConfigNumberInputComponent } from '../../../ui-components/drive-config/drive-config-number-input.component';
import { DriveStore } from '../../drive.store';
import { DRIVE_CONFIG_STYLES } from '../../drive-page-styles';

/** Date and train of the driver advisory, following the drive selection; locked while anything drives. */
@Component({
  selector: 'client-pages-drive-advisory-config-mode',
  imports: [ReactiveFormsModule, TranslocoPipe, DriveConfigDateSelectionComponent, DriveConfigNumberInputComponent],
  template: `
    <div class="config" [formGroup]="form">
      <tamorlink-ui-components-drive-config-date-selection id="advisory-config-date" formControlName="date" />
      <tamorlink-ui-components-drive-config-number-input id="advisory-config-train" formControlName="trainNumber" [label]="'driveAdvisory.trainNumber' | transloco" />
    </div>
  `,
  styles: [DRIVE_CONFIG_STYLES],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DriveAdvisoryConfigModeComponent {
  private readonly drive = inject(DriveStore);

  protected readonly form = new FormGroup({
    date: new FormControl<string | null>(this.drive.selectedDate()),
    trainNumber: new FormControl<number | null>(this.drive.selectedTrainNumber()),
  });

  constructor() {
    const { date, trainNumber } = this.form.controls;
    // Follow the sources without counting it as a change through the control.
    effect(() => {
      const selectedDate = this.drive.selectedDate();
      const selectedTrain = this.drive.selectedTrainNumber();
      untracked(() => {
        if (date.value !== selectedDate) date.setValue(selectedDate, { emitEvent: false });
        if (trainNumber.value !== selectedTrain) trainNumber.setValue(selectedTrain, { emitEvent: false });
      });
    });
    effect(() => {
      const locked = this.drive.running();
      untracked(() => {
        if (locked && this.form.enabled) this.form.disable({ emitEvent: false });
        if (!locked && this.form.disabled) this.form.enable({ emitEvent: false });
      });
    });
    const subscriptions = [
      date.valueChanges.subscribe(() => this.drive.updateFromField('selectedDate', date)),
      trainNumber.valueChanges.subscribe(() => this.drive.updateFromField('selectedTrainNumber', trainNumber)),
    ];
    inject(DestroyRef).onDestroy(() => subscriptions.forEach((subscription) => subscription.unsubscribe()));
  }
}
