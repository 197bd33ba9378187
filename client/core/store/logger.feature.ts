import { inject } from '@angular/core';
import { signalStoreFeature, withMethods, withProps } from '@ngrx/signals';

import { LoggerService } from '../logging/logger.service';

/** The log methods a store gets; `runFirstLoad` and other helpers rely on them. */
export interface StoreLogger {
  _debug(message: string, data?: unknown): void;
  _info(message: string, data?: unknown): void;
  _warn(message: string, data?: unknown): void;
  _error(message: string, data?: unknown): void;
}

/** Log methods that write with the store's name as context. */
export function withLogger(storeName: string) {
  return signalStoreFeature(
    withProps(() => ({ _loggerService: inject(LoggerService) })),
    withMethods(({ _loggerService }) => ({
      _debug: (message: string, data: unknown = null) => _loggerService.debug(storeName, message, data),
      _info: (message: string, data: unknown = null) => _loggerService.info(storeName, message, data),
      _warn: (message: string, data: unknown = null) => _loggerService.warn(storeName, message, data),
      _error: (message: string, data: unknown = null) => _loggerService.error(storeName, message, data),
    })),
  );
}
