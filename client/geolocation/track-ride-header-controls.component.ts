import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { AlertController, IonButton, IonIcon, IonToolbar } from '../core/ionic/ionic';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';

import { ToastService } from '../core/dialogs/toast.service';
import { LoggerService } from '../core/logging/logger.service';
import { DRIVE_CONTROLS_STYLES } from '../drive/drive-page-styles';
import { DriveStore } from '../drive/drive.store';
import { RideStore, RidesNotLoadedError } from './ride.store';
import { TrackRideService } from './track-ride.service';

const CONTEXT = 'TrackRideHeaderControls';

/** Start, or Stop with Pause and Continue, of the page's ride. */
@Component({
  selector: 'client-pages-track-ride-header-controls',
  imports: [IonButton, IonIcon, IonToolbar, TranslocoPipe],
  template: `
    <ion-toolbar class="drive-controls">
      <div class="row">
        <span class="title" id="track-ride-title">{{ 'trackRide.trackRide' | transloco }}</span>
        @if (rides.rideRunning()) {
          <ion-button id="track-ride-stop" color="primary" [disabled]="pending()" (click)="stop()">
            <ion-icon slot="start" name="stop" />{{ 'trackRide.stop' | transloco }}
          </ion-button>
          <ion-button id="track-ride-pause" color="primary" fill="outline" [disabled]="pending()" (click)="togglePause()">
            <ion-icon slot="start" [name]="rides.ridePaused() ? 'play' : 'pause'" />{{ (rides.ridePaused() ? 'trackRide.continue' : 'trackRide.pause') | transloco }}
          </ion-button>
        } @else {
          <ion-button id="track-ride-start" color="primary" [disabled]="!canStart()" (click)="start()">
            <ion-icon slot="start" name="play" />{{ 'trackRide.start' | transloco }}
          </ion-button>
        }
      </div>
    </ion-toolbar>
  `,
  styles: [
    DRIVE_CONTROLS_STYLES,
    // The outlined button is light inside: its icon takes the button's colour.
    `
      #track-ride-pause ion-icon {
        color: inherit;
      }
    `,
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackRideHeaderControlsComponent {
  protected readonly rides = inject(RideStore);
  private readonly drive = inject(DriveStore);
  private readonly service = inject(TrackRideService);
  private readonly alerts = inject(AlertController);
  private readonly texts = inject(TranslocoService);
  private readonly logger = inject(LoggerService);
  private readonly toasts = inject(ToastService);

  protected readonly pending = this.service.pending;
  /** A date and a train number (0 is none) are chosen, and no action runs. */
  protected readonly canStart = computed(() => !!this.drive.selectedDate() && !!this.drive.selectedTrainNumber() && !this.pending());

  async start(): Promise<void> {
    if (this.drive.stations().length === 0) {
      await this.noStationsAlert();
      return;
    }
    await this.service.start().catch((error: unknown) => {
      this.logger.error(CONTEXT, 'Ride could not be started.', error);
      if (error instanceof RidesNotLoadedError) void this.toasts.showErrorMessage(this.texts.translate('trackRide.ridesNotLoaded')).catch(() => undefined);
    });
  }

  async stop(): Promise<void> {
    await this.service.stop().catch((error: unknown) => this.logger.error(CONTEXT, 'Ride could not be stopped.', error));
  }

  async togglePause(): Promise<void> {
    await this.service.togglePause().catch((error: unknown) => this.logger.error(CONTEXT, 'Ride pause could not be toggled.', error));
  }

  private async noStationsAlert(): Promise<void> {
    const alert = await this.alerts.create({
      cssClass: 'confirmation-alert',
      mode: 'md',
      header: this.texts.translate('trackRide.noStationsFoundTitle'),
      message: this.texts.translate('trackRide.noStationsFoundMessage'),
      buttons: [{ text: this.texts.translate('genericButtons.ok'), role: 'confirm' }],
    });
    await alert.present();
    await alert.onDidDismiss();
  }
}
