import type { Injector } from '@angular/core';

import { DepersonalizeService } from './depersonalize.service';
import { DeviceWipeService } from './device-wipe.service';
import { RESTART_AT_ROOT } from './restart-at-root.token';

/**
 * A start-up step, loaded only when a former page left a wipe unfinished: deletes the rest, sends
 * the notice a depersonalisation owes its server, and starts the client afresh at its root.
 * Fails as the wipe fails; the wipe stays noted for the next start then.
 */
export async function finishPendingWipe(injector: Injector): Promise<void> {
  const kind = await injector.get(DeviceWipeService).finishPending();
  if (kind === 'depersonalize') await injector.get(DepersonalizeService).notifyServerAtStart();
  injector.get(RESTART_AT_ROOT)();
}
