import { Injectable, computed, inject, signal } from '@angular/core';

import { DialogService } from '../../core/dialogs/dialog.service';
import { LoggerService } from '../../core/logging/logger.service';
import { DriveStore } from '../drive.store';
import { DigitalOrderVelbStore, DopProxyError } from './digital-order-velb.store';
import { VelbAlertsService } from './velb-alerts.service';

const CONTEXT = 'DigitalOrderVelbLeadService';

/** Starts and stops the VLB order; a leading train driver takes the lead role and gives it up. */
@Injectable({ providedIn: 'root' })
export class DigitalOrderVelbLeadService {
  private readonly drive = inject(DriveStore);
  private readonly orders = inject(DigitalOrderVelbStore);
  private readonly dialogs = inject(DialogService);
  private readonly alerts = inject(VelbAlertsService);
  private readonly logger = inject(LoggerService);
  private readonly pendingState = signal(false);

  readonly pending = this.pendingState.asReadonly();
  readonly readyToStart = computed(
    () => !!this.drive.selectedDate() && !!this.drive.selectedTrainNumber() && !!this.drive.selectedVelbAccessData() && !!this.drive.selectedVelbUserRole(),
  );

  /** Never fails: a failure is logged (its message was shown) and the order stays stopped. */
  async start(): Promise<void> {
    this.pendingState.set(true);
    try {
      if (!this.readyToStart() || this.drive.runningDigitalOrderVelb()) return;
      if (this.drive.selectedVelbUserRole() === 'LeadingTrainDriver') {
        let lead = await this.orders.takeLead();
        if (!lead && (await this.alerts.confirmForceTakeLead())) lead = await this.orders.takeLead(true);
        if (!lead) return;
      }
      this.drive.setRunningDigitalOrderVelb(true);
    } catch (error) {
      this.logger.error(CONTEXT, 'Could not start the VELB digital order.', error);
    } finally {
      this.pendingState.set(false);
    }
  }

  async stop(): Promise<void> {
    if (!this.drive.runningDigitalOrderVelb()) return;
    const confirmed = await this.dialogs.confirmAlertWithTitle('digitalOrderVelb.confirmStop.title', 'digitalOrderVelb.confirmStop.message', 'digitalOrderVelb.confirmStop.confirm');
    if (!confirmed) return;
    this.pendingState.set(true);
    try {
      if (!this.drive.runningDigitalOrderVelb()) return;
      if (this.drive.selectedVelbUserRole() === 'LeadingTrainDriver') await this.resign();
      this.drive.setRunningDigitalOrderVelb(false);
    } finally {
      this.pendingState.set(false);
    }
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
