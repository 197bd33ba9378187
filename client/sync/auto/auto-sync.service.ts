import { Injectable, InjectionToken, effect, inject, signal, untracked } from '@angular/core';

import { DateService } from '../../core/clock/date.service';
import { DeviceStore } from '../../core/device/device.store';
import { LoggerService } from '../../core/logging/logger.service';
import { UserStore } from '../../core/user/user.store';
import { IdentityStore } from '../../identity/identity.store';
import { lastSyncTimeOf } from '../last-sync-time';
import { SynchronizationService } from '../synchronization.service';
import {
  type AnchorState,
  type AutoSyncInputs,
  type AutoSyncTrigger,
  type CreationSnapshot,
  type StartupState,
  initialAnchorState,
  nextAnchor,
  nextStartupState,
  triggerOf,
} from './auto-sync-rules';

/** Milliseconds since the epoch; tests give their own. */
export const WALL_CLOCK = new InjectionToken<() => number>('WALL_CLOCK', {
  providedIn: 'root',
  factory: () => () => Date.now(),
});

const CONTEXT = 'AutoSyncService';

/**
 * Starts runs without the user: once at application start when the identity asks for it, then
 * whenever the identity's interval has passed since the last run ended. Evaluated on every tick
 * of the clock and on every change of its inputs; automatic runs show no errors, only log them.
 */
@Injectable({ providedIn: 'root' })
export class AutoSyncService {
  private readonly dates = inject(DateService);
  private readonly clock = inject(WALL_CLOCK);
  private readonly identity = inject(IdentityStore);
  private readonly users = inject(UserStore);
  private readonly devices = inject(DeviceStore);
  private readonly sync = inject(SynchronizationService);
  private readonly logger = inject(LoggerService);

  private creation: CreationSnapshot | undefined;
  private startup: StartupState = 'waiting';
  private anchorState: AnchorState | undefined;
  private trigger: AutoSyncTrigger;
  private readonly ownRun = signal(false);

  constructor() {
    this.takeSnapshot();
    effect(() => {
      this.dates.currentDate();
      const ownRun = this.ownRun();
      const inputs = this.readInputs();
      const ready = this.users.initialized();
      untracked(() => this.evaluate(inputs, ownRun, ready));
    });
  }

  // Taken once the stored users are read: before that nobody counts as logged in, which would drop the start-up run.
  private takeSnapshot(): void {
    if (this.creation || !this.users.initialized()) return;
    this.creation = { profile: this.users.userProfile(), completion: this.sync.synchronizationCompletion() };
    this.anchorState = initialAnchorState(this.creation);
  }

  private readInputs(): AutoSyncInputs {
    const remote = this.identity.remoteIdentity();
    const user = this.users.currentUser();
    return {
      now: this.clock(),
      identityStatus: this.identity.remoteIdentityStatus(),
      identityInitialized: this.identity.initialized(),
      hasIdentity: !!remote,
      options: remote?.options?.autoSync,
      profile: this.users.userProfile(),
      hasUser: !!user,
      lastSyncTime: lastSyncTimeOf(user),
      hasDeviceIdCode: !!this.devices.deviceIdCode(),
      hasSyncDevice: !!user?.syncDevice,
      batteryLevel: this.devices.batteryInfo()?.batteryLevel,
      syncRunning: this.sync.syncRunning(),
      completion: this.sync.synchronizationCompletion(),
    };
  }

  private evaluate(inputs: AutoSyncInputs, ownRun: boolean, usersReady: boolean): void {
    if (usersReady) this.takeSnapshot();
    if (!this.creation || !this.anchorState) return;
    this.startup = nextStartupState(this.startup, inputs, this.creation);
    this.anchorState = nextAnchor(this.anchorState, inputs);
    const trigger = triggerOf(inputs, this.startup, this.anchorState.anchor, ownRun);
    const changed = trigger !== this.trigger;
    this.trigger = trigger;
    if (changed && trigger) void this.run(trigger);
  }

  private setAnchorNow(): void {
    if (this.anchorState) this.anchorState = { ...this.anchorState, anchor: this.clock(), initialized: true };
  }

  private async run(trigger: 'startup' | 'interval'): Promise<void> {
    if (trigger === 'startup') this.startup = 'handled';
    this.ownRun.set(true);
    this.setAnchorNow();
    this.logger.info(CONTEXT, 'Starting automatic synchronization.', { operation: trigger });
    try {
      await this.sync.startSynchronization(false);
    } catch (error) {
      this.logger.warn(CONTEXT, 'Automatic synchronization failed.', error);
    } finally {
      this.setAnchorNow();
      this.ownRun.set(false);
    }
  }
}
