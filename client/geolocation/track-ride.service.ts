import { Injectable, computed, effect, inject, signal, untracked } from '@angular/core';
import { AlertController, ModalController } from '../core/ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';

import { LoggerService } from '../core/logging/logger.service';
import { DriveStore, type GeoStation } from '../drive/drive.store';
import { GeolocationService } from './geolocation.service';
import type { CurrentGeolocationOptions, Location } from './location';
import type { Ride, RideStation } from './ride';
import { RideStore } from './ride.store';
import { type EnhancedStation, enhanceStations, nearbyStations, rideStationOf } from './station-search';

const SUBSCRIPTION = 'trackRideService';
const CONTEXT = 'TrackRideService';
export const TRACK_RIDE_MODAL_CLASS = 'track-ride-modal';

const START_TEXTS = ['trackRide.startStationTitle', 'trackRide.startStationConfirm', 'trackRide.startNearestStationsEmpty'] as const;
const END_TEXTS = ['trackRide.endStationTitle', 'trackRide.endStationConfirm', 'trackRide.endNearestStationsEmpty'] as const;

export interface StationAnswer {
  readonly location: Location | null;
  readonly station?: RideStation;
}

/**
 * The ride actions of the track-ride page: start and end stations chosen in a modal, pause, stop,
 * the unfinished ride after a restart, and the feeding of every position into the running ride.
 * Lives from the first time the page shows its ride controls to the end of the client, so a ride
 * goes on recording on other pages.
 */
@Injectable({ providedIn: 'root' })
export class TrackRideService {
  private readonly rides = inject(RideStore);
  private readonly drive = inject(DriveStore);
  private readonly geolocation = inject(GeolocationService);
  private readonly modals = inject(ModalController);
  private readonly alerts = inject(AlertController);
  private readonly texts = inject(TranslocoService);
  private readonly logger = inject(LoggerService);

  private readonly pendingState = signal(false);
  /** A ride action runs, its modals included; the page's buttons are disabled meanwhile. */
  readonly pending = this.pendingState.asReadonly();
  /** The station list of the manual search, sorted once per list. */
  readonly enhancedStations = computed<readonly EnhancedStation[]>(() => enhanceStations(this.drive.stations()));
  private dialogOpen = false;

  constructor() {
    this.geolocation.addLocationUpdateListener(async (location) => {
      if (this.rides.rideRunning() && !this.rides.ridePaused()) await this.rides.addLocation(location);
    });
    effect(() => this.geolocation.setSubscription(SUBSCRIPTION, this.rides.rideRunning() && !this.rides.ridePaused()));
    // After the drive store's load, not its call state "loaded": a failed synchronisation leaves
    // that in an error state, which would hold the dialog back until the next profile change.
    effect(() => {
      const driveLoaded = this.drive.initialized() && !this.drive.loading();
      const ride = this.rides.restoredRide();
      if (!driveLoaded || !ride || this.pendingState()) return;
      untracked(() => {
        if (this.dialogOpen) return;
        this.drive.updateFromContinuedRide(ride);
        void this.continueRideDialog(ride).catch((error: unknown) => this.logger.error(CONTEXT, 'Unfinished ride could not be handled.', error));
      });
    });
  }

  /** Asks for the start station, then starts the ride with the selected train number and types. */
  start(): Promise<void> {
    return this.whilePending(async () => {
      // A position newer than the click, not one from before it.
      const { location, station } = await this.getStation(...START_TEXTS, { acceptCachedLocation: false });
      const trainNumber = this.drive.selectedTrainNumber();
      // 0 is no train number.
      if (!trainNumber || !station) return;
      await this.rides.startRide(location, trainNumber, this.drive.selectedLocoTypes(), station);
    });
  }

  togglePause(): Promise<void> {
    return this.whilePending(async () => void (await this.rides.togglePauseRide()));
  }

  /** Asks whether to stop, then for the end station; without a station the ride goes on. */
  stop(): Promise<void> {
    return this.whilePending(async () => {
      if (!(await this.confirmStop())) return;
      const { station } = await this.getStation(...END_TEXTS);
      if (station) await this.rides.stopRide(station);
    });
  }

  /** Continue the restored ride, or end it at a station; asked again until one of them happens. */
  async continueRideDialog(ride: Ride): Promise<void> {
    if (this.dialogOpen || this.pendingState()) return;
    this.dialogOpen = true;
    this.pendingState.set(true);
    try {
      for (;;) {
        if (!(await this.askEndRide(ride))) {
          this.rides.continueRestoredRide();
          return;
        }
        const { station } = await this.getStation(...END_TEXTS);
        if (!station) continue;
        this.rides.continueRestoredRide();
        await this.rides.stopRide(station);
        return;
      }
    } finally {
      this.pendingState.set(false);
      this.dialogOpen = false;
    }
  }

  /** A position (at most 5 s waited for), then the station chosen among those nearby or by search. */
  async getStation(titleKey: string, confirmKey: string, emptyListKey: string, options?: CurrentGeolocationOptions): Promise<StationAnswer> {
    // A failing request counts as no position: the list opens in its empty form.
    const location = await this.geolocation.getCurrentGeolocation(options).catch(() => null);
    const { TrackRideSelectStationComponent } = await import('./track-ride-select-station.component');
    const modal = await this.modals.create({
      component: TrackRideSelectStationComponent,
      componentProps: { titleKey, confirmKey, emptyListKey, nearestStations: this.getNearestStations(location) },
      cssClass: TRACK_RIDE_MODAL_CLASS,
      backdropDismiss: false,
    });
    await modal.present();
    const { data } = await modal.onDidDismiss<GeoStation>();
    return data ? { location, station: rideStationOf(data) } : { location };
  }

  getNearestStations(location: Location | null | undefined): (GeoStation & { distance: number })[] {
    return nearbyStations(this.drive.stations(), location);
  }

  private async askEndRide(ride: Ride): Promise<boolean> {
    const { TrackRideContinueRideComponent } = await import('./track-ride-continue-ride.component');
    const modal = await this.modals.create({
      component: TrackRideContinueRideComponent,
      componentProps: { ride },
      cssClass: TRACK_RIDE_MODAL_CLASS,
      backdropDismiss: false,
    });
    await modal.present();
    const { data } = await modal.onDidDismiss<boolean>();
    return data === true;
  }

  private async confirmStop(): Promise<boolean> {
    const t = (key: string) => this.texts.translate(key);
    const alert = await this.alerts.create({
      cssClass: 'confirmation-alert',
      mode: 'md',
      backdropDismiss: false,
      header: t('trackRide.confirmStopTitle'),
      message: t('trackRide.confirmStopMessage'),
      buttons: [
        { text: t('trackRide.confirmStopCancel'), role: 'cancel' },
        { text: t('trackRide.confirmStopAccept'), role: 'confirm', cssClass: 'confirm-button' },
      ],
    });
    await alert.present();
    const { role } = await alert.onDidDismiss();
    return role === 'confirm';
  }

  /** One action at a time; a second one while it runs is ignored. */
  private async whilePending(action: () => Promise<void>): Promise<void> {
    if (this.pendingState()) return;
    this.pendingState.set(true);
    try {
      await action();
    } finally {
      this.pendingState.set(false);
    }
  }
}
