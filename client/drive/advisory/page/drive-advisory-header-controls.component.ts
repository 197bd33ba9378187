import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { IonButton, IonIcon, IonToolbar } from '../../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { play, stop } from 'ionicons/icons';

import { DriveStore } from '../../drive.store';
import { DRIVE_CONTROLS_STYLES } from '../../drive-page-styles';

/** The title, start and stop of the driver advisory; stopping asks nothing. */
@Component({
  selector: 'client-pages-drive-advisory-header-controls',
  imports: [IonButton, IonIcon, IonToolbar, TranslocoPipe],
  template: `
    <ion-toolbar class="drive-controls">
      <div class="row">
        <span class="title">{{ 'driveAdvisory.title' | transloco }}</span>
        @if (drive.runningDriveAdvisory()) {
          <ion-button id="advisory-stop" color="primary" (click)="drive.setRunningDriveAdvisory(false)">
            <ion-icon slot="start" name="stop" />
            {{ 'driveAdvisory.stop' | transloco }}
          </ion-button>
        } @else {
          <ion-button id="advisory-start" color="primary" [disabled]="!startable()" (click)="drive.setRunningDriveAdvisory(true)">
            <ion-icon slot="start" name="play" />
            {{ 'driveAdvisory.start' | transloco }}
          </ion-button>
        }
      </div>
    </ion-toolbar>
  `,
  styles: [DRIVE_CONTROLS_STYLES],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DriveAdvisoryHeaderControlsComponent {
  protected readonly drive = inject(DriveStore);
  protected readonly startable = computed(() => !!this.drive.selectedDate() && this.drive.selectedTrainNumber() !== null);

  constructor() {
    addIcons({ play, stop });
  }
}
