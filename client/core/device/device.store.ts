import { inject } from '@angular/core';
import { Device, type DeviceInfo } from '@capacitor/device';
import { TranslocoService } from '@jsverse/transloco';
import { patchState, signalStore, withHooks, withMethods, withProps, withState } from '@ngrx/signals';
import * as z from 'zod/mini';

import { resolveLanguage } from '../i18n/resolve-language';
import { LoggerService } from '../logging/logger.service';
import { GlobalKeyValueStorageService } from '../storage/global-key-value-storage.service';
import { SecretBoxService } from '../storage/secret-box.service';
import { GlobalStorageKeys } from '../storage/storage-keys';
import { protectSyncDevice, revealSyncDevice } from '../storage/sync-device-secrets';
import { setError, withCallState } from '../store/call-state.feature';
import { withLogger } from '../store/logger.feature';
import { runFirstLoad } from '../store/run-first-load';
import type { SyncDevice } from '../user/user';
import { readStored, unsetWhenNull } from '../validation/read-checked';
import { BatteryInfo, DeviceService } from './device.service';

export interface LanguageInfo {
  readonly languageCode: string;
  readonly languageTag: string;
}

interface DeviceState {
  deviceInfo: DeviceInfo | undefined;
  deviceIdCode: string | undefined;
  languageInfo: LanguageInfo | undefined;
  batteryInfo: BatteryInfo | undefined;
  preRegisteredSyncDevice: SyncDevice | undefined;
}

export const BATTERY_READ_INTERVAL_MS = 60_000;
export const BATTERY_READ_TIMEOUT_MS = 5_000;

function validBattery(info: BatteryInfo | undefined): BatteryInfo | undefined {
  const level = info?.batteryLevel;
  return typeof level === 'number' && Number.isFinite(level) && level >= 0 && level <= 1 ? info : undefined;
}

// The secrets are protected records until revealed; the rest is checked here. A registration that
// cannot be read counts as none, so the registration is offered again (the stored users stay).
// Null is how an earlier client generation stored "not set": the flag unset runs the migration,
// an address unset offers the registration again. The device id is kept as the server sent it.
const storedRegistrationSchema = z.looseObject({
  serverUrl: unsetWhenNull(z.string()),
  id: unsetWhenNull(z.unknown()),
  migratedToLink5Device: unsetWhenNull(z.boolean()),
});

export const DeviceStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('DeviceStore'),
  withState<DeviceState>({
    deviceInfo: undefined,
    deviceIdCode: undefined,
    languageInfo: undefined,
    batteryInfo: undefined,
    preRegisteredSyncDevice: undefined,
  }),
  withProps(() => ({
    _monitoring: new AbortController(),
    _batteryRead: { pending: undefined as Promise<void> | undefined },
  })),
  withMethods((store, storage = inject(GlobalKeyValueStorageService), device = inject(DeviceService), box = inject(SecretBoxService)) => ({
    updateBatteryInfo(): Promise<void> {
      if (store._batteryRead.pending) return store._batteryRead.pending;
      const ended = store._monitoring.signal;
      const read = (async () => {
        let timer: ReturnType<typeof setTimeout> | undefined;
        let onEnd: (() => void) | undefined;
        // An end that came before the read counts as well: the abort event will not fire again.
        const giveUp = new Promise<undefined>((resolve) => {
          if (ended.aborted) return resolve(undefined);
          timer = setTimeout(() => resolve(undefined), BATTERY_READ_TIMEOUT_MS);
          onEnd = () => resolve(undefined);
          ended.addEventListener('abort', onEnd, { once: true });
        });
        const answer = await Promise.race([device.getBatteryInfo().catch(() => undefined), giveUp]);
        clearTimeout(timer);
        // One read a minute for the whole run: the listener goes with its read.
        if (onEnd) ended.removeEventListener('abort', onEnd);
        if (!ended.aborted) patchState(store, { batteryInfo: validBattery(answer) });
      })().finally(() => (store._batteryRead.pending = undefined));
      store._batteryRead.pending = read;
      return read;
    },

    getLink4CompatibleDeviceType(): string {
      const info = store.deviceInfo();
      if (!info) throw new Error('No device info available');
      if (info.platform === 'ios') return info.model.startsWith('iPad') ? 'ios_tablet' : 'ios_phone';
      if (info.platform === 'android') return 'android_tablet';
      return 'netbook';
    },

    getLink4CompatibleAdditionalDeviceInformation(): { manufacturer: string; model: string; platformVersion: string } {
      const info = store.deviceInfo();
      if (!info) throw new Error('No device info available');
      return { manufacturer: info.manufacturer, model: info.model, platformVersion: info.osVersion };
    },

    async setPreRegisteredDevice(record: SyncDevice | undefined): Promise<void> {
      try {
        await storage.set(GlobalStorageKeys.preRegisteredSyncDevice, (await protectSyncDevice(box, record)) ?? null);
        patchState(store, { preRegisteredSyncDevice: record });
      } catch (error) {
        patchState(store, setError('Could not save preRegisteredSyncDevice.'));
        store._error('', error);
        throw new Error('Could not save preRegisteredSyncDevice.');
      }
    },
  })),
  withMethods((store, device = inject(DeviceService)) => ({
    /** At once, then every minute while the window is in the foreground, until the store ends. */
    _startBatteryMonitoring(): void {
      const ended = store._monitoring.signal;
      let interval: ReturnType<typeof setInterval> | undefined;
      const stopInterval = () => {
        clearInterval(interval);
        interval = undefined;
      };
      ended.addEventListener('abort', stopInterval, { once: true });
      void store.updateBatteryInfo();
      // The watch reports the current state at once; that read and the one above are one.
      device.watchForeground((visible) => {
        stopInterval();
        if (!visible) return;
        void store.updateBatteryInfo();
        interval = setInterval(() => void store.updateBatteryInfo(), BATTERY_READ_INTERVAL_MS);
      }, ended);
    },
  })),
  withMethods((store, storage = inject(GlobalKeyValueStorageService), box = inject(SecretBoxService)) => ({
    async _start(texts: TranslocoService, logger: LoggerService): Promise<void> {
      let interfaceTag: string | undefined;
      const loaded = await runFirstLoad(
        store,
        async () => {
          const [deviceInfo, code, tag] = await Promise.all([Device.getInfo(), Device.getLanguageCode(), Device.getLanguageTag()]);
          const languageCode = code.value.split('-')[0].toLowerCase();
          const languageTag = tag.value;
          interfaceTag = languageTag.trim() || languageCode;
          const languageInfo = {
            languageCode,
            languageTag: languageTag.length === 2 ? `${languageTag}-${languageTag.toUpperCase()}` : languageTag,
          };

          let deviceIdCode = await storage.get<string>(GlobalStorageKeys.deviceId);
          if (!deviceIdCode) {
            deviceIdCode = (await Device.getId()).identifier;
            try {
              await storage.set(GlobalStorageKeys.deviceId, deviceIdCode);
              store._info(`Persists DeviceIdCode=${deviceIdCode}`);
            } catch (error) {
              store._error('Could not save DeviceIdCode', error);
            }
          }

          const stored = readStored(
            storedRegistrationSchema,
            await storage.get<unknown>(GlobalStorageKeys.preRegisteredSyncDevice),
            (text) => store._warn(text),
            'stored registration',
          );
          const preRegisteredSyncDevice = await revealSyncDevice(box, stored as SyncDevice | undefined);
          return { deviceInfo, deviceIdCode, languageInfo, preRegisteredSyncDevice };
        },
        { state: 'Could not init device store', log: 'Could not init store' },
      );
      // The device language holds even where the registration could not be read: the reset view shows in it.
      if (interfaceTag !== undefined) texts.setActiveLang(resolveLanguage(interfaceTag, texts));
      if (!loaded) return;
      logger.setRemoteDeviceId(store.deviceIdCode()!);
      store._startBatteryMonitoring();
    },
  })),
  withHooks({
    onInit(store) {
      void store._start(inject(TranslocoService), inject(LoggerService));
    },
    onDestroy(store) {
      store._monitoring.abort();
    },
  }),
);
