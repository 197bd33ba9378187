import { ChangeDetectionStrategy, Component, DestroyRef, effect, inject, untracked } from '@angular/core';
import { FormControl, FormGroup, ReactiveFormsModule } from '@angular/forms';
import { IonSelectOption } from '../../../core/ionic/ionic';
import { IonSelect } from 'ionic-standalone-part/directives/select';
import { TranslocoPipe } from '@jsverse/transloco';

import { ConfigurationStore } from '../../../core/configuration/configuration.store';
import { DriveConfigDateSelectionComponent } from '../../../ui-components/drive-config/drive-config-date-selection.component';
import { DriveConfigNumberInputComponent } from '../../../ui-components/drive-config/drive-config-number-input.component';
import { DIGITAL_ORDER_VELB_USER_ROLES, type DigitalOrderVelbUserRole, type VelbAccessData } from '../../drive-records';
import { DriveStore, type DriveSelectionField } from '../../drive.store';
import { preselectedVelbAccessData, sameCompany } from './velb-config';
import { DRIVE_CONFIG_STYLES } from '../../drive-page-styles';

const ROLE_KEYS: Record<DigitalOrderVelbUserRole, string> = {
  LeadingTrainDriver: 'digitalOrderVelb.role.leadingTrainDriver',
  NonLeadingTrainDriver: 'digitalOrderVelb.role.nonLeadingTrainDriver',
  Attendant: 'digitalOrderVelb.role.attendant',
};

/** Date, train, company and role of the VLB order, following the drive selection and writing into it. */
@Component({
  selector: 'client-pages-digital-order-velb-config-mode',
  imports: [ReactiveFormsModule, IonSelect, IonSelectOption, TranslocoPipe, DriveConfigDateSelectionComponent, DriveConfigNumberInputComponent],
  template: `
    <div class="config" [formGroup]="form">
      <tamorlink-ui-components-drive-config-date-selection id="velb-config-date" formControlName="date" labelKey="digitalOrderVelb.operationalDate" />
      <tamorlink-ui-components-drive-config-number-input id="velb-config-train" formControlName="trainNumber" [label]="'digitalOrderVelb.trainNumber' | transloco" />
      <ion-select id="velb-config-company" formControlName="accessData" interface="popover" labelPlacement="floating" [label]="'digitalOrderVelb.evu' | transloco" [compareWith]="sameCompany">
        @for (entry of entries(); track entry.companyCode) {
          <ion-select-option [value]="entry">{{ entry.companyName }}</ion-select-option>
        }
      </ion-select>
      <ion-select id="velb-config-role" formControlName="userRole" interface="popover" labelPlacement="floating" [label]="'digitalOrderVelb.userRole' | transloco">
        @for (role of roles; track role) {
          <ion-select-option [value]="role">{{ roleKeys[role] | transloco }}</ion-select-option>
        }
      </ion-select>
    </div>
  `,
  styles: [DRIVE_CONFIG_STYLES],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderVelbConfigModeComponent {
  private readonly drive = inject(DriveStore);
  protected readonly entries = inject(ConfigurationStore).velbDigitalorderAccessData;
  protected readonly roles = DIGITAL_ORDER_VELB_USER_ROLES;
  protected readonly roleKeys = ROLE_KEYS;
  protected readonly sameCompany = sameCompany;

  protected readonly form = new FormGroup({
    date: new FormControl<string | null>(this.drive.selectedDate()),
    trainNumber: new FormControl<number | null>(this.drive.selectedTrainNumber()),
    accessData: new FormControl<VelbAccessData | null>(null),
    userRole: new FormControl<DigitalOrderVelbUserRole>(this.drive.selectedVelbUserRole(), { nonNullable: true }),
  });

  constructor() {
    const controls = this.form.controls;
    // Follow the sources without counting it as a change through the control.
    effect(() => {
      const date = this.drive.selectedDate();
      const train = this.drive.selectedTrainNumber();
      const role = this.drive.selectedVelbUserRole();
      const access = this.drive.selectedVelbAccessData() ?? preselectedVelbAccessData(this.entries());
      untracked(() => {
        if (controls.date.value !== date) controls.date.setValue(date, { emitEvent: false });
        if (controls.trainNumber.value !== train) controls.trainNumber.setValue(train, { emitEvent: false });
        if (controls.userRole.value !== role) controls.userRole.setValue(role, { emitEvent: false });
        if (!sameCompany(controls.accessData.value, access)) controls.accessData.setValue(access, { emitEvent: false });
        // The preselected entry reaches the store as soon as the form is shown.
        if (!sameCompany(access, this.drive.selectedVelbAccessData())) this.drive.updateFromField('selectedVelbAccessData', controls.accessData);
      });
    });
    effect(() => {
      const orderRuns = this.drive.runningDigitalOrderVelb();
      const anyRuns = this.drive.running();
      untracked(() => {
        for (const [control, locked] of [
          [controls.date, orderRuns || anyRuns],
          [controls.trainNumber, orderRuns || anyRuns],
          [controls.accessData, orderRuns],
          [controls.userRole, orderRuns],
        ] as const) {
          if (locked && control.enabled) control.disable({ emitEvent: false });
          if (!locked && control.disabled) control.enable({ emitEvent: false });
        }
      });
    });
    const writeBack = (name: DriveSelectionField, control: FormControl) => control.valueChanges.subscribe(() => this.drive.updateFromField(name, control));
    const subscriptions = [
      writeBack('selectedDate', controls.date),
      writeBack('selectedTrainNumber', controls.trainNumber),
      writeBack('selectedVelbAccessData', controls.accessData),
      writeBack('selectedVelbUserRole', controls.userRole),
    ];
    inject(DestroyRef).onDestroy(() => subscriptions.forEach((subscription) => subscription.unsubscribe()));
  }
}
