import { ChangeDetectionStrategy, Component, Injector, OnInit, computed, inject, signal } from '@angular/core';
import { IonApp, IonButton, IonContent, IonSpinner } from '../ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { PendingWipe } from '../clean-up/pending-wipe';
import { DeviceStore } from '../device/device.store';
import { DialogService } from '../dialogs/dialog.service';
import { LoggerService } from '../logging/logger.service';
import { AppComponent } from '../frame/app.component';
import { StoresLoadingService } from '../frame/stores-loading.service';
import { LegacyDataMigrationService } from '../../documents/legacy/legacy-data-migration.service';
import { SyncDeviceMigration } from '../../identity/sync-device-migration';
import { RELOAD_CLIENT } from './reload-client.token';
import { markStartup } from './startup-marks';
import { START_CLIENT_SERVICES } from './start-client-services.token';
import { StorageWriteBlock } from '../storage/storage-write-block';
import { UserStore } from '../user/user.store';

/**
 * The root component: runs the start-up steps in their order and then shows the frame. A failed
 * start leaves an error view that can wipe the local data and start again.
 */
@Component({
  selector: 'client-root',
  imports: [AppComponent, IonApp, IonButton, IonContent, IonSpinner, TranslocoPipe],
  templateUrl: './startup.component.html',
  styleUrl: './startup.component.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class StartupComponent implements OnInit {
  // First of all: what a former page left of a wipe is deleted before any store could write again.
  private readonly wipePending = StartupComponent.closeStorageForPendingWipe();

  readonly className = 'StartupComponent';
  readonly migration = inject(LegacyDataMigrationService);

  private readonly syncDeviceMigration = inject(SyncDeviceMigration);
  private readonly startClientServices = inject(START_CLIENT_SERVICES);
  private readonly reloadClient = inject(RELOAD_CLIENT);
  private readonly dialogs = inject(DialogService);
  private readonly logger = inject(LoggerService);
  private readonly users = inject(UserStore);
  private readonly device = inject(DeviceStore);
  private readonly injector = inject(Injector);

  private readonly readyState = signal(false);
  private readonly startupFailedState = signal(false);
  private readonly resetPendingState = signal(false);
  private readonly resetFailedState = signal(false);

  /** The start-up steps have completed and the frame is shown. */
  readonly ready = this.readyState.asReadonly();
  readonly startupFailed = this.startupFailedState.asReadonly();
  readonly resetPending = this.resetPendingState.asReadonly();
  readonly resetFailed = this.resetFailedState.asReadonly();
  /**
   * The stored users or the registration could not be read (for instance a secret whose key is
   * gone): no page can work without them, so the reset is offered instead of the frame.
   */
  readonly storesUnreadable = computed(
    () =>
      (this.users.initialized() && this.users.currentUser() === undefined) ||
      (this.device.initialized() && this.device.deviceIdCode() === undefined),
  );

  private static closeStorageForPendingWipe(): boolean {
    const pending = inject(PendingWipe).kind() !== undefined;
    if (pending) inject(StorageWriteBlock).block();
    return pending;
  }

  constructor() {
    // The stores the first page waits for read only their own keys, none that the conversion
    // writes: created here, their first loads run beside the start-up steps instead of after them.
    inject(StoresLoadingService);
  }

  async ngOnInit(): Promise<void> {
    markStartup('root');
    try {
      if (this.wipePending) {
        // Nothing of the device is shown before this: the client starts afresh when it is done.
        const { finishPendingWipe } = await import('../../sync/stolen/finish-pending-wipe');
        await finishPendingWipe(this.injector);
        return;
      }
      await this.migration.initialize();
      markStartup('conversion');
      await this.syncDeviceMigration.migrateSyncDevices();
      markStartup('device-migration');
      if (this.migration.failed()) {
        return;
      }
      // The services the first page does not need follow it; if one fails, the error view replaces the frame.
      this.startClientServices().catch((error: unknown) => this.failed(error));
      this.readyState.set(true);
    } catch (error) {
      this.failed(error);
    }
  }

  private failed(error: unknown): void {
    this.readyState.set(false);
    this.startupFailedState.set(true);
    this.logger.error(this.className, 'start', error);
  }

  async resetLocalData(): Promise<void> {
    if (this.resetPendingState()) {
      return;
    }
    this.resetPendingState.set(true);
    this.resetFailedState.set(false);
    try {
      if (!(await this.dialogs.confirmAlert('startup.resetConfirmation', 'startup.resetButton'))) {
        return;
      }
      await this.migration.resetLocalData();
      this.reloadClient();
    } catch (error) {
      this.resetFailedState.set(true);
      this.logger.error(this.className, 'resetLocalData', error);
    } finally {
      this.resetPendingState.set(false);
    }
  }
}
