import { EnvironmentProviders, effect, inject, makeEnvironmentProviders, provideEnvironmentInitializer, untracked } from '@angular/core';

import { DeviceStore } from '../../core/device/device.store';
import { LoggerService } from '../../core/logging/logger.service';
import { SupportRequestService } from './support-request.service';

/** Asks the support server for the device's request at start and whenever the device id changes. */
export function provideSupportMode(): EnvironmentProviders {
  return makeEnvironmentProviders([
    provideEnvironmentInitializer(() => {
      const device = inject(DeviceStore);
      const support = inject(SupportRequestService);
      const logger = inject(LoggerService);
      effect(() => {
        device.deviceIdCode();
        // A failed check leaves the state at none; the next start or device id tries again.
        untracked(
          () =>
            void support
              .initialize()
              .catch((error: unknown) => logger.warn('SupportRequestService', 'Could not check for a support request', error)),
        );
      });
    }),
  ]);
}
