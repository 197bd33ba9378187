import { Injector, computed, effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import * as z from 'zod/mini';

import { DeviceStore } from '../device/device.store';
import { AppInfosService } from '../platform/app-infos.service';
import { ScopedKeyValueStorageService } from '../storage/scoped-key-value-storage.service';
import { SecretBoxService } from '../storage/secret-box.service';
import { UserStorageKeys } from '../storage/storage-keys';
import { setError, withCallState } from '../store/call-state.feature';
import { withCurrentUser } from '../store/current-user.feature';
import { withLogger } from '../store/logger.feature';
import { runFirstLoad } from '../store/run-first-load';
import { SyncHttpService } from '../sync-http/sync-http.service';
import { syncServerUrl } from '../sync-http/sync-server-url';
import { UserProfile, sameUserProfile } from '../user/user-profile';
import { readStored } from '../validation/read-checked';
import { holdsClearSignature, protectClientConfiguration, revealClientConfiguration } from './velb-access-secrets';

export interface VelbAccessData {
  readonly companyCode?: string;
  readonly companyName?: string;
  readonly createdAt?: string;
  readonly userId?: string | number;
  readonly signature?: string;
  readonly default?: boolean;
}

/** What the sync server publishes for this device; members beyond these are kept unread. */
export interface ClientConfiguration {
  readonly qxbDigitalOrder?: { readonly url?: string; readonly mode?: string };
  readonly velbDigitalOrder?: { readonly url?: string; readonly mode?: string; readonly accessData?: readonly VelbAccessData[] };
  readonly passwordChangeRequired?: boolean;
  readonly [member: string]: unknown;
}

export interface SplitAreaSizes {
  readonly firstSplitAreaSize: number;
  readonly secondSplitAreaSize: number;
  readonly verticalFirstSplitAreaSize: number;
  readonly verticalSecondSplitAreaSize: number;
}

export interface UiConfiguration extends SplitAreaSizes {
  /** Absent until the user first chooses. */
  readonly fullscreen?: boolean;
}

export const DEFAULT_UI_CONFIGURATION: UiConfiguration = {
  firstSplitAreaSize: 50,
  secondSplitAreaSize: 50,
  verticalFirstSplitAreaSize: 36,
  verticalSecondSplitAreaSize: 36,
};

// An earlier version may have stored only some members; those there must be of their kind.
const storedUiSchema = z.looseObject({
  firstSplitAreaSize: z.optional(z.number()),
  secondSplitAreaSize: z.optional(z.number()),
  verticalFirstSplitAreaSize: z.optional(z.number()),
  verticalSecondSplitAreaSize: z.optional(z.number()),
  fullscreen: z.optional(z.boolean()),
});

/** The server's configuration is a record; members beyond the known ones are kept unread. */
const clientConfigurationReply = z.record(z.string(), z.unknown());

interface ConfigurationState {
  clientConfiguration: ClientConfiguration;
  uiConfiguration: UiConfiguration;
  /** Whose settings `uiConfiguration` holds; another profile's change must not merge into them. */
  _uiProfile: UserProfile | null;
  syncRunning: boolean;
}

export const ConfigurationStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('ConfigurationStore'),
  withCurrentUser(),
  withState<ConfigurationState>({
    clientConfiguration: {},
    uiConfiguration: DEFAULT_UI_CONFIGURATION,
    _uiProfile: null,
    syncRunning: false,
  }),
  withComputed(({ clientConfiguration, uiConfiguration }) => ({
    qxbDigitalOrderUrl: computed(() => clientConfiguration().qxbDigitalOrder?.url),
    qxbDigitalOrderModeIsDemo: computed(() => clientConfiguration().qxbDigitalOrder?.mode === 'demo'),
    velbDigitalOrderUrl: computed(() => clientConfiguration().velbDigitalOrder?.url),
    velbDigitalOrderMode: computed(() => clientConfiguration().velbDigitalOrder?.mode),
    velbDigitalorderAccessData: computed(() => clientConfiguration().velbDigitalOrder?.accessData),
    passwordChangeRequired: computed(() => clientConfiguration().passwordChangeRequired ?? false),
    firstSplitAreaSize: computed(() => uiConfiguration().firstSplitAreaSize),
    secondSplitAreaSize: computed(() => uiConfiguration().secondSplitAreaSize),
    verticalFirstSplitAreaSize: computed(() => uiConfiguration().verticalFirstSplitAreaSize),
    verticalSecondSplitAreaSize: computed(() => uiConfiguration().verticalSecondSplitAreaSize),
    isFullscreen: computed(() => uiConfiguration().fullscreen),
  })),
  withMethods((store, storage = inject(ScopedKeyValueStorageService), injector = inject(Injector), box = inject(SecretBoxService)) => {
    /** Still the profile a call started with: results for a former user are stored, not shown. */
    const stillCurrent = (profile: UserProfile | null) => sameUserProfile(store._currentUserProfile(), profile);

    // Counts the configurations stored, so that a load does not write back a record a synchronisation replaced meanwhile.
    let clientWrites = 0;
    const storeClient = async (profile: UserProfile, configuration: ClientConfiguration) => {
      const stored = await protectClientConfiguration(box, configuration);
      clientWrites += 1;
      await storage.set(UserStorageKeys.clientConfiguration, profile, stored);
    };

    const readClient = async (profile: UserProfile): Promise<ClientConfiguration> => {
      const writes = clientWrites;
      const stored = await storage.get<ClientConfiguration>(UserStorageKeys.clientConfiguration, profile);
      if (!stored) return {};
      const configuration = await revealClientConfiguration(box, stored);
      // A record of an earlier version holds the VLB signatures in clear: it is stored again protected.
      if (holdsClearSignature(stored) && writes === clientWrites) {
        await storeClient(profile, configuration).catch((error: unknown) => store._warn('Could not protect the stored VLB access data', error));
      }
      return configuration;
    };

    // Settings that cannot be read are the defaults (logged), never spread into a new record.
    const readUi = async (profile: UserProfile): Promise<UiConfiguration> =>
      (readStored(storedUiSchema, await storage.get<unknown>(UserStorageKeys.uiConfiguration, profile), (text) => store._warn(text), 'stored UI settings') as
        | UiConfiguration
        | undefined) ?? DEFAULT_UI_CONFIGURATION;

    const storeUi = async (patch: Partial<UiConfiguration>) => {
      const profile = store._currentUserProfile();
      if (!profile) return;
      // While the profile's own settings are still loading, the change goes into its stored record.
      const base = sameUserProfile(store._uiProfile(), profile)
        ? store.uiConfiguration()
        : await readUi(profile);
      const next = { ...base, ...patch };
      await storage.set(UserStorageKeys.uiConfiguration, profile, next);
      if (stillCurrent(profile)) patchState(store, { uiConfiguration: next, _uiProfile: profile });
    };

    return {
      _load(profile: UserProfile | null): Promise<boolean> {
        store._debug('Initializing ConfigurationStore...');
        return runFirstLoad(
          store,
          async () => {
            if (!profile) return { clientConfiguration: {}, uiConfiguration: DEFAULT_UI_CONFIGURATION, _uiProfile: null };
            const [client, ui] = await Promise.all([readClient(profile), readUi(profile)]);
            // A change made during the read is newer than what was read.
            if (sameUserProfile(store._uiProfile(), profile)) return { clientConfiguration: client };
            return { clientConfiguration: client, uiConfiguration: ui, _uiProfile: profile };
          },
          { state: 'Could not initialize ConfigurationStore.', log: 'Could not initialize ConfigurationStore.' },
          () => stillCurrent(profile),
        );
      },

      async syncConfiguration(): Promise<void> {
        const profile = store._currentUserProfile();
        if (!profile) return;
        try {
          const device = store._currentUser()?.syncDevice;
          const deviceIdCode = injector.get(DeviceStore).deviceIdCode();
          if (!device || !deviceIdCode) throw new Error('Failed to retrieve client configuration from server');
          const version = await injector
            .get(AppInfosService)
            .getAppInfos()
            .then((info) => info.version, () => undefined);
          const reply = await firstValueFrom(
            injector.get(SyncHttpService).doPostRequest(syncServerUrl(device.serverUrl ?? '', 'tamorlinkclient', 'getConfig'), {
              syncSecret: device.syncSecret,
              syncDeviceIdCode: deviceIdCode,
              additionalDeviceInformation: JSON.stringify({ link5Version: version }),
            }),
          );
          const result = clientConfigurationReply.safeParse(reply.result);
          if (reply.success !== true || !result.success) throw new Error('Failed to retrieve client configuration from server');
          const configuration: ClientConfiguration = result.data;
          await storeClient(profile, configuration);
          if (stillCurrent(profile)) patchState(store, { clientConfiguration: configuration });
        } catch (error) {
          if (stillCurrent(profile)) patchState(store, setError('Error synchronizing configuration'));
          store._error('Error synchronizing configuration', error);
        }
      },

      setSplitAreaSize: (sizes: Partial<SplitAreaSizes>) => storeUi(sizes),
      setFullScreen: (fullscreen: boolean) => storeUi({ fullscreen }),
      setSyncRunning: (syncRunning: boolean) => patchState(store, { syncRunning }),
    };
  }),
  withHooks({
    onInit(store) {
      effect(() => {
        const profile = store._currentUserProfile();
        untracked(() => void store._load(profile));
      });
    },
  }),
);
