import { computed, effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';

import { DateService } from '../../core/clock/date.service';
import type { DiagnosticRecord } from '../../core/diagnostics/diagnostic-record';
import { withLogger } from '../../core/store/logger.feature';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import { syncServerUrl } from '../../core/sync-http/sync-server-url';
import type { SyncDevice } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import { IdentityStore } from '../../identity/identity.store';
import { readEnvelope } from '../sync-envelope';
import { DeviceWipeService } from './device-wipe.service';
import { RESTART_AT_ROOT } from './restart-at-root.token';

/** Ticks of the one-second clock between two checks. */
export const STOLEN_CHECK_INTERVAL = 600;

/** No periodic check while automatic runs come more often: each run checks at its start. */
export function stolenCheckInterval(autoSyncSeconds: number | undefined): number {
  return autoSyncSeconds !== undefined && autoSyncSeconds > 0 && autoSyncSeconds < STOLEN_CHECK_INTERVAL ? 0 : STOLEN_CHECK_INTERVAL;
}

/** Stolen exactly when the server accepted the request and answered "yes!". */
export function isStolenReply(reply: unknown): boolean {
  const envelope = readEnvelope(reply);
  return envelope.success && envelope.data === 'yes!';
}

/**
 * Asks the sync server whether the device is reported stolen: at the start of every run and,
 * in the background, 600 ticks after the last check of either kind. A stolen device wipes
 * itself and starts anew at its root, as a device that was never set up.
 */
export const DeviceStolenCheckStore = signalStore(
  { providedIn: 'root' },
  withLogger('DeviceStolenCheckStore'),
  withState({ tickCount: 0 }),
  withComputed((_store, identity = inject(IdentityStore)) => ({
    checkInterval: computed(() => {
      const seconds = identity.options().autoSync?.interval;
      return stolenCheckInterval(typeof seconds === 'number' ? seconds : undefined);
    }),
  })),
  withComputed(({ checkInterval, tickCount }) => ({
    checkDue: computed(() => checkInterval() > 0 && tickCount() >= checkInterval()),
  })),
  withMethods(
    (store, http = inject(SyncHttpService), wipe = inject(DeviceWipeService), restartAtRoot = inject(RESTART_AT_ROOT)) => ({
      /**
       * True after a stolen device was wiped and sent to its root; fails as the request or the
       * wipe fails, and a wipe that failed also sends the client to its root, whose start finishes
       * it. A run passes its diagnostic context for the request's record, and `withinRun`: the
       * wipe then does not wait for the run that asks.
       */
      async checkStolen(device: SyncDevice, context?: DiagnosticRecord, withinRun = false): Promise<boolean> {
        try {
          const url = syncServerUrl(device.serverUrl ?? '', 'syncregisterng', 'checkStolen');
          const reply = await firstValueFrom(http.doPostRequest<unknown>(url, { syncSecret: device.syncSecret }, context && { context }));
          const stolen = isStolenReply(reply);
          if (stolen) {
            store._warn('The device is reported stolen: deleting all local data.');
            try {
              await wipe.wipeForGood('stolen', { withinRun });
            } finally {
              restartAtRoot();
            }
          }
          return stolen;
        } finally {
          patchState(store, { tickCount: 0 });
        }
      },

      _tick(): void {
        patchState(store, { tickCount: store.checkInterval() > 0 ? store.tickCount() + 1 : 0 });
      },
    }),
  ),
  withHooks({
    onInit(store) {
      const clock = inject(DateService);
      const users = inject(UserStore);
      let seen = clock.currentDate();
      effect(() => {
        const now = clock.currentDate();
        if (now === seen) return;
        seen = now;
        untracked(() => store._tick());
      });
      // Acts on the rising edge only: while nobody is logged in the flag stays due and nothing is asked.
      let wasDue = false;
      effect(() => {
        const due = store.checkDue();
        const rising = due && !wasDue;
        wasDue = due;
        if (!rising) return;
        untracked(() => {
          const device = users.currentUser()?.syncDevice;
          // A failed request is logged by the transport's diagnostics, a failed wipe by the wipe.
          if (device) store.checkStolen(device).catch(() => undefined);
        });
      });
    },
  }),
);
