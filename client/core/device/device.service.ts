import { Injectable } from '@angular/core';

import { invokeHost } from '../host-bridge';

export interface BatteryInfo {
  /** 0 to 1. */
  readonly batteryLevel: number;
  readonly isCharging?: boolean;
}

interface HostBatteryInfo {
  readonly level?: unknown;
  readonly isCharging?: unknown;
}

/** The device as the window sees it: its battery and whether the window is in the foreground. */
@Injectable({ providedIn: 'root' })
export class DeviceService {
  /** The host's battery reading; nothing when it fails or reports no valid level. */
  async getBatteryInfo(): Promise<BatteryInfo | undefined> {
    try {
      const info = await invokeHost<HostBatteryInfo | null>('plugin:device-info|get_battery_info');
      const level = info?.level;
      if (typeof level !== 'number' || !Number.isFinite(level) || level < 0 || level > 100) return undefined;
      return typeof info?.isCharging === 'boolean'
        ? { batteryLevel: level / 100, isCharging: info.isCharging }
        : { batteryLevel: level / 100 };
    } catch {
      return undefined;
    }
  }

  /** Reports now whether the window is visible, then every change, until `signal` aborts. */
  watchForeground(callback: (visible: boolean) => void, signal: AbortSignal): void {
    if (signal.aborted) return;
    const report = () => callback(document.visibilityState !== 'hidden');
    report();
    document.addEventListener('visibilitychange', report, { signal });
  }
}
