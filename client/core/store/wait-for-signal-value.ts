import type { Signal } from '@angular/core';

import { waitUntil } from './wait-until';

/**
 * Resolves once the signal holds `expected`, reading it at once and then every `interval` ms;
 * rejects with "Timeout exceeded" when it still differs after `timeout` ms.
 */
export function waitForSignalValue<T>(value: Signal<T>, expected: T, timeout = 1000, interval = 50): Promise<void> {
  return waitUntil(() => value() === expected, timeout, interval);
}
