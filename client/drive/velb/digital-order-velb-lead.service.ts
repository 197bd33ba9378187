import { Injectable, computed, inject } from '@angular/core';

import { ActionLane, type UserActionOptions, userAction } from '../../core/actions/user-action';
import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { DialogService } from '../../core/dialogs/dialog.service';
import { LoggerService } from '../../core/logging/logger.service';
import { DriveStore } from '../drive.store';
import { DigitalOrderVelbStore, DopProxyError } from './digital-order-velb.store';
import { VelbAlertsService } from './velb-alerts.service';

const CONTEXT = 'DigitalOrderVelbLeadService';
const CONNECTION_ERROR = 'digitalOrderVelb.messages.connectionError';
export const NO_PLATFORM_ADDRESS = 'digitalOrderVelb.messages.noPlatformAddress';

/** The steps of one order the leading driver takes; each posts with the list version it was shown. */
export type VelbOrderStep = 'acknowledgeRoute' | 'markCompleted' | 'markUncompleted';

/**
 * Starts and stops the VLB order, and takes the steps of its orders; a leading train driver takes
 * the lead role and gives it up. One of these runs at a time: a step taken while another is on its
 * way would post with a version its answer replaces.
 */
@Injectable({ providedIn: 'root' })
export class DigitalOrderVelbLeadService {
  private readonly drive = inject(DriveStore);
  private readonly orders = inject(DigitalOrderVelbStore);
  private readonly dialogs = inject(DialogService);
  private readonly alerts = inject(VelbAlertsService);
  private readonly logger = inject(LoggerService);
  private readonly platformUrl = inject(ConfigurationStore).velbDigitalOrderUrl;
  private readonly lane = new ActionLane();
  private readonly options: UserActionOptions = {
    context: CONTEXT,
    failureKey: CONNECTION_ERROR,
    failureAs: 'alert',
    // The platform's own message was shown where its answer was read.
    shownElsewhere: (error) => error instanceof DopProxyError,
    lane: this.lane,
  };
  private readonly starting = userAction(() => this.startOrder(), this.options);
  private readonly stopping = userAction(() => this.stopOrder(), this.options);
  private readonly stepping = userAction((step: VelbOrderStep, orderId: string) => this.orders[step](orderId), this.options);

  /** From the tap on start, stop or an order's step until it has ended. */
  readonly pending = this.lane.busy;
  readonly readyToStart = computed(
    () => !!this.drive.selectedDate() && !!this.drive.selectedTrainNumber() && !!this.drive.selectedVelbAccessData() && !!this.drive.selectedVelbUserRole(),
  );

  /** Never fails: a failure is logged and shown, and the order stays stopped. */
  async start(): Promise<void> {
    await this.starting.run();
  }

  async stop(): Promise<void> {
    await this.stopping.run();
  }

  /** An order's step; false when refused or failed (the failure was shown). */
  async step(step: VelbOrderStep, orderId: string): Promise<boolean> {
    return (await this.stepping.run(step, orderId)) ?? false;
  }

  private async startOrder(): Promise<void> {
    if (!this.readyToStart() || this.drive.runningDigitalOrderVelb()) return;
    // Without it no request can be formed: a started order would say "being retrieved" for good.
    if (!this.platformUrl()) {
      this.logger.warn(CONTEXT, 'The order platform has no address; not starting.');
      await this.dialogs.infoAlert(NO_PLATFORM_ADDRESS);
      return;
    }
    if (this.drive.selectedVelbUserRole() === 'LeadingTrainDriver') {
      let lead = await this.orders.takeLead();
      if (!lead && (await this.alerts.confirmForceTakeLead())) lead = await this.orders.takeLead(true);
      if (!lead) return;
    }
    this.drive.setRunningDigitalOrderVelb(true);
  }

  private async stopOrder(): Promise<void> {
    if (!this.drive.runningDigitalOrderVelb()) return;
    const confirmed = await this.dialogs.confirmAlertWithTitle('digitalOrderVelb.confirmStop.title', 'digitalOrderVelb.confirmStop.message', 'digitalOrderVelb.confirmStop.confirm');
    if (!confirmed || !this.drive.runningDigitalOrderVelb()) return;
    if (this.drive.selectedVelbUserRole() === 'LeadingTrainDriver') await this.resign();
    this.drive.setRunningDigitalOrderVelb(false);
  }

  // An unreachable platform must not keep a driver from stopping: the lead stays there, as after
  // a reload, and the next start offers to force it.
  private async resign(): Promise<void> {
    try {
      await this.orders.resignLead();
    } catch (error) {
      this.logger.error(CONTEXT, 'Could not resign the lead; stopping here anyway.', error);
      if (error instanceof DopProxyError) await this.orders.showErrorMessage('resignLead', error.result);
    }
  }
}
