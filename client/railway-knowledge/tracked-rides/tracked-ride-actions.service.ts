import { Injectable, inject } from '@angular/core';
import { Router } from '@angular/router';
import { AlertController } from '../../core/ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';

import { ActionLane, userAction } from '../../core/actions/user-action';
import { LoggerService } from '../../core/logging/logger.service';
import type { TrackedRide, TrackedRideStation } from '../backend/railway-models';
import { LocoTypeStore } from '../loco-types/loco-type.store';
import { KnowledgeDialogsService } from '../shared/knowledge-dialogs.service';
import { StationKnowledgeStore } from '../stations/station-knowledge.store';
import { injectChangeToasts } from '../stores/knowledge-change';
import { TrackedRideStore } from './tracked-ride.store';

export const TRACKED_RIDES_URL = '/railway-knowledge/tracked-rides';

/** The ride page's Save, Delete and Reset, each ending on the list when it worked. */
@Injectable({ providedIn: 'root' })
export class TrackedRideActionsService {
  private readonly store = inject(TrackedRideStore);
  private readonly locoTypes = inject(LocoTypeStore);
  private readonly stationKnowledge = inject(StationKnowledgeStore);
  private readonly dialogs = inject(KnowledgeDialogsService);
  private readonly alerts = inject(AlertController);
  private readonly texts = inject(TranslocoService);
  private readonly router = inject(Router);
  private readonly logger = inject(LoggerService);
  private readonly toasts = injectChangeToasts();
  // Save, Delete and Reset change the same ride: none starts while another runs.
  private readonly lane = new ActionLane();
  private readonly saving = userAction((ride: TrackedRide) => this.saveRide(ride), this.options('saveTrackedRide'));
  private readonly removing = userAction((ride: TrackedRide) => this.confirmed('deleteTrackKnowledge', 'deleteTrackedRide', () => this.store.removeTrackedRide(ride.id)), this.options('deleteTrackedRide'));
  private readonly reverting = userAction((ride: TrackedRide) => this.confirmed('revertTrackKnowledge', 'revertTrackedRide', () => this.store.revertTrackedRide(ride.id)), this.options('revertTrackedRide'));

  /** From the tap on Save, Delete or Reset until it has ended. */
  readonly busy = this.lane.busy;

  /**
   * Finishes the ride, then adds the chosen loco types and the ticked customer stations. Once
   * finished the ride is gone at the backend: a later failure is logged, the rest still runs and
   * the flow ends on the list with a toast saying not all was added.
   */
  save(ride: TrackedRide): Promise<boolean | undefined> {
    return this.saving.run(ride);
  }

  remove(ride: TrackedRide): Promise<boolean | undefined> {
    return this.removing.run(ride);
  }

  revert(ride: TrackedRide): Promise<boolean | undefined> {
    return this.reverting.run(ride);
  }

  private async saveRide(ride: TrackedRide): Promise<boolean> {
    const locoTypeIds = [...this.store.selectedLocoTypeIds()];
    const stations = this.store.trackedRideStations();
    let finished: boolean;
    try {
      finished = await this.store.saveTrackedRide(ride.id);
    } catch (error) {
      this.logger.error('TrackedRideActions', 'Could not finish the tracked ride.', error);
      finished = false;
    }
    if (!finished) {
      this.toasts.failure('railwayKnowledge.saveTrackedRideErrorMessage');
      return false;
    }
    let complete = true;
    const attempt = async (what: string, send: () => Promise<unknown>) => {
      try {
        if ((await send()) !== 'ok') throw new Error('not ok');
      } catch (error) {
        complete = false;
        this.logger.error('TrackedRideActions', what, error);
      }
    };
    for (const id of locoTypeIds) {
      await attempt('Could not add the loco-type knowledge of the ride.', () =>
        this.locoTypes.addUserLocoTypeKnowledge(id, ride.createdAt ?? '', ride.userId ?? undefined),
      );
    }
    const ticked = await this.askStations(stations);
    if (ticked.length > 0) {
      await attempt('Could not add the station knowledge of the ride.', () => this.stationKnowledge.addOrUpdateStationKnowledge(ticked, ride.createdAt ?? ''));
    }
    this.toasts[complete ? 'success' : 'failure'](complete ? 'railwayKnowledge.saveTrackedRideSuccessMessage' : 'railwayKnowledge.saveTrackedRidePartialErrorMessage');
    await this.toList();
    return true;
  }

  back(): Promise<boolean> {
    this.store.unsetSelectedRide();
    return this.router.navigateByUrl(TRACKED_RIDES_URL, { replaceUrl: true });
  }

  private options(toastKey: string) {
    return { context: 'TrackedRideActions', failureKey: `railwayKnowledge.${toastKey}ErrorMessage`, lane: this.lane };
  }

  private toList(): Promise<boolean> {
    return this.router.navigateByUrl(TRACKED_RIDES_URL, { replaceUrl: true });
  }

  private async confirmed(alertKey: string, toastKey: string, send: () => Promise<boolean>): Promise<boolean> {
    if (!(await this.dialogs.confirm(`railwayKnowledge.${alertKey}`, `railwayKnowledge.${alertKey}ConfirmMessage`))) return false;
    let done: boolean;
    try {
      done = await send();
    } catch {
      done = false;
    }
    if (!done) {
      this.toasts.failure(`railwayKnowledge.${toastKey}ErrorMessage`);
      return false;
    }
    this.toasts.success(`railwayKnowledge.${toastKey}SuccessMessage`);
    await this.toList();
    return true;
  }

  /** The ride's customer stations the user ticks; none asked when the ride passes none. */
  private async askStations(stations: readonly TrackedRideStation[]): Promise<number[]> {
    const customer = new Set(this.stationKnowledge.customerStations().map((entry) => entry.station.id));
    const offered = stations.filter((station) => customer.has(station.id));
    if (offered.length === 0) return [];
    const t = (key: string) => this.texts.translate(`railwayKnowledge.${key}`);
    const alert = await this.alerts.create({
      cssClass: 'confirmation-alert',
      mode: 'md',
      header: t('updateTrackKnowledge'),
      message: t('updateTrackKnowledgeConfirmMessage'),
      inputs: offered.map((station) => ({
        type: 'checkbox' as const,
        label: [station.railwaySystemName ?? '', station.idCode ?? '', station.name].join(' '),
        value: station.id,
        checked: false,
      })),
      buttons: [
        { text: t('cancel'), role: 'cancel' },
        { text: t('saveStationKnowledge'), role: 'confirm', cssClass: 'create-button' },
      ],
    });
    await alert.present();
    const { role, data } = await alert.onDidDismiss<{ values?: unknown }>();
    const values = data?.values;
    return role === 'confirm' && Array.isArray(values) ? values.filter((value): value is number => typeof value === 'number') : [];
  }
}
