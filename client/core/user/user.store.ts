import { DestroyRef, Injector, computed, effect, inject, untracked } from '@angular/core';
import { TranslocoService } from '@jsverse/transloco';
import { patchState, signalStore, withComputed, withHooks, withMethods, withState } from '@ngrx/signals';

import { firstValueFrom } from 'rxjs';
import * as z from 'zod/mini';

import { DeviceStore } from '../device/device.store';
import { deviceLanguageTag } from '../i18n/device-language';
import { LanguageHold } from '../i18n/language-hold';
import { resolveLanguage } from '../i18n/resolve-language';
import { GlobalKeyValueStorageService } from '../storage/global-key-value-storage.service';
import { SecretBoxService } from '../storage/secret-box.service';
import { GlobalStorageKeys } from '../storage/storage-keys';
import { protectUser, revealUser } from '../storage/sync-device-secrets';
import { withCallState } from '../store/call-state.feature';
import { withLogger } from '../store/logger.feature';
import { runFirstLoad } from '../store/run-first-load';
import { SyncHttpService } from '../sync-http/sync-http.service';
import { offeredSessionId } from '../sync-http/session-login';
import { acceptedResult, backendErrorOf, syncEnvelopeSchema } from '../sync-http/sync-reply';
import { loginDataUrl, syncServerUrl } from '../sync-http/sync-server-url';
import { readChecked, readStored } from '../validation/read-checked';
import { challengeHash } from './challenge-hash';
import { loginChallengeSchema } from './login-challenge';
import type { CustomerProfile, User } from './user';
import type { ProfileWrites } from './profile-writes';
import { UserProfile, sameUserProfile } from './user-profile';

type UserId = User['id'];

interface UserState {
  /** Absent until the first load has ended; null while nobody is logged in. */
  currentUser: User | null | undefined;
  /** Absent until loaded; null when nothing is stored. */
  knownUsers: ReadonlyMap<UserId, User> | null | undefined;
  customerProfile: CustomerProfile | null | undefined;
}

/** The fields the pre-synchronisation may bring for the current user. */
export type UserUpdate = Partial<Pick<User, 'syncGroupName' | 'name' | 'email' | 'lang'>>;

const UPDATABLE: readonly (keyof UserUpdate)[] = ['syncGroupName', 'name', 'email', 'lang'];

/**
 * One of the server's password rules and whether the new password meets it: `type` is "correct"
 * for a rule met, "error" for one broken; the server may send other types, shown as not met.
 */
export interface PasswordRuleResult {
  readonly type: string;
  readonly msg: string;
}

const HASH_FAILED = 'Error on creating hash for password';

const passwordRuleResults = z.array(z.object({ type: z.string(), msg: z.string() }));

const storedUserSchema = z.looseObject({
  id: z.union([z.string().check(z.minLength(1)), z.number()]),
  syncDevice: z.optional(z.looseObject({})),
});
const storedCustomerProfileSchema = z.looseObject({ customerId: z.union([z.string(), z.number()]) });

function knownUserMap(list: readonly User[] | null | undefined): ReadonlyMap<UserId, User> | null {
  return list ? new Map(list.map((user) => [user.id, user])) : null;
}

export const UserStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('UserStore'),
  withState<UserState>({ currentUser: undefined, knownUsers: undefined, customerProfile: undefined }),
  withComputed(({ currentUser, customerProfile, knownUsers }) => ({
    userProfile: computed<UserProfile | null>(
      () => {
        const user = currentUser();
        const customer = customerProfile();
        return user && customer ? { userId: user.id, customerId: customer.customerId } : null;
      },
      { equal: sameUserProfile },
    ),
    hasKnownUsers: computed(() => (knownUsers()?.size ?? 0) > 0),
    userLang: computed(() => currentUser()?.lang),
  })),
  withMethods((store, storage = inject(GlobalKeyValueStorageService), injector = inject(Injector)) => {
    // Taken when a server call is made: the transport and the device exist only in the host.
    const http = () => injector.get(SyncHttpService);
    const deviceId = () => injector.get(DeviceStore).deviceIdCode();
    const box = inject(SecretBoxService);
    const storeKnownUsers = async (users: ReadonlyMap<UserId, User>) =>
      storage.set(GlobalStorageKeys.knownUsers, await Promise.all([...users.values()].map((user) => protectUser(box, user))));
    const storeCurrentUser = async (user: User | null) => storage.set(GlobalStorageKeys.currentUser, await protectUser(box, user));
    // Sealing takes a while: a sign-out meanwhile must not bring the user back.
    const replaceCurrentUser = async (next: User, writes: ProfileWrites, what: string) => {
      const sealed = await protectUser(box, next);
      if (!writes.allows(what)) return;
      await storage.set(GlobalStorageKeys.currentUser, sealed);
      patchState(store, { currentUser: next });
    };

    return {
      /** Resolves true when the stored users could be read. */
      _load(): Promise<boolean> {
        return runFirstLoad(
          store,
          async () => {
            // A record that cannot be read is dropped (logged): nobody logged in, or one profile fewer.
            const warn = (text: string) => store._warn(text);
            const user = (value: unknown, what: string) => readStored(storedUserSchema, value, warn, what) as User | undefined;
            const [currentUser, customerProfile, knownUsers] = await Promise.all([
              storage.get<unknown>(GlobalStorageKeys.currentUser).then((value) => revealUser(box, user(value, 'stored current user'))),
              storage
                .get<unknown>(GlobalStorageKeys.customerProfile)
                .then((value) => readStored(storedCustomerProfileSchema, value, warn, 'stored customer profile') as CustomerProfile | undefined),
              storage.get<unknown>(GlobalStorageKeys.knownUsers).then((value) => {
                const list = readStored(z.array(z.unknown()), value, warn, 'stored known users');
                const readable = list?.flatMap((entry, index) => user(entry, `stored known user ${index}`) ?? []);
                return readable && Promise.all(readable.map((entry) => revealUser(box, entry)));
              }),
            ]);
            return { currentUser: currentUser ?? null, customerProfile: customerProfile ?? null, knownUsers: knownUserMap(knownUsers) };
          },
          { state: 'Could not init user store', log: 'Could not init store' },
        );
      },

      async setUser(user: User | null): Promise<void> {
        try {
          const previous = store.currentUser();
          let known: Map<UserId, User> | undefined;
          if (previous) {
            known = new Map(store.knownUsers() ?? []);
            known.set(previous.id, previous);
            await storeKnownUsers(known);
          }
          await storeCurrentUser(user);
          await storage.set(GlobalStorageKeys.customerProfile, null);
          patchState(store, { currentUser: user, customerProfile: null, ...(known ? { knownUsers: known } : {}) });
        } catch (error) {
          store._error('Could not set user', { error, user });
          throw new Error('Could not set user');
        }
      },

      async setCustomerProfile(profile: CustomerProfile): Promise<void> {
        try {
          await storage.set(GlobalStorageKeys.customerProfile, profile);
          patchState(store, { customerProfile: profile });
        } catch (error) {
          store._error('Could not set customer profile', error);
          throw new Error('Could not set customer profile');
        }
      },

      /** The run's user's fields; dropped once another profile is current. */
      async updateUser(update: UserUpdate, writes: ProfileWrites): Promise<void> {
        const current = store.currentUser();
        if (!current) throw new Error('Could not update properties to non existing user.');
        if (!writes.allows('user fields')) return;
        const next: Record<string, unknown> = { ...current };
        let changed = false;
        for (const field of UPDATABLE) {
          const value = update[field];
          if (value && value !== current[field]) {
            next[field] = value;
            changed = true;
          }
        }
        if (!changed) return;
        try {
          await replaceCurrentUser(next as unknown as User, writes, 'user fields');
        } catch (error) {
          store._error('', error);
          throw error;
        }
      },

      /** The run's user's last synchronisation time; dropped once another profile is current. */
      async updateLastSyncTime(time: Date, writes: ProfileWrites): Promise<void> {
        const current = store.currentUser();
        if (!current) throw new Error('Could not add last sync time to non existing user.');
        if (!current.syncDevice) throw new Error('Could not add Last Sync Date to non existing sync device.');
        if (!writes.allows('last synchronization time')) return;
        const next: User = { ...current, syncDevice: { ...current.syncDevice, lastSyncTime: time } };
        try {
          await replaceCurrentUser(next, writes, 'last synchronization time');
        } catch (error) {
          store._error('', error);
          throw error;
        }
      },

      async updateKnownUser(user: User): Promise<void> {
        try {
          const known = new Map(store.knownUsers() ?? []);
          if (!known.has(user.id)) throw new Error('Could not update unknown user.');
          known.set(user.id, user);
          await storeKnownUsers(known);
          patchState(store, { knownUsers: known });
        } catch (error) {
          store._error('Could not update known user', { error, user });
          throw error;
        }
      },

      async removeKnownUser(id: UserId): Promise<void> {
        try {
          if (store.currentUser()?.id === id) throw new Error('Could not remove the current user.');
          const known = new Map(store.knownUsers() ?? []);
          known.delete(id);
          await storeKnownUsers(known);
          patchState(store, { knownUsers: known });
        } catch (error) {
          store._error('Could not remove known user', { error, id });
          throw error;
        }
      },

      async changeUserLanguageOnServer(languageCode: string): Promise<boolean> {
        const device = store.currentUser()?.syncDevice;
        const deviceIdCode = deviceId();
        if (!device || !deviceIdCode) return false;
        try {
          const reply = await firstValueFrom(
            http().doPostRequest<unknown>(syncServerUrl(device.serverUrl ?? '', 'syncusersettings', 'changeLanguage'), {
              syncSecret: device.syncSecret,
              deviceIdCode,
              emailOrIdCode: '',
              languageCode,
            }),
          );
          return readChecked(syncEnvelopeSchema, reply, 'Could not change the language on the server', (text) => store._warn(text), 'language change reply').success === true;
        } catch (error) {
          store._error('', error);
          throw error;
        }
      },

      /** Nothing on success; else the server's rule results for the new password or its message. */
      async changeUserPassword(oldPassword: string, newPassword: string): Promise<string | readonly PasswordRuleResult[] | undefined> {
        const user = store.currentUser();
        const device = user?.syncDevice;
        const deviceIdCode = deviceId();
        if (!device || !deviceIdCode) throw new Error('Could not change password for non existing user.');
        const server = device.serverUrl ?? '';
        try {
          const session = await firstValueFrom(
            http().doPostRequest<unknown>(syncServerUrl(server, 'ionicsync', 'login'), { deviceIdCode, syncSecret: device.syncSecret }),
          );
          http().setSessionId(offeredSessionId(session));
          const loginData = await firstValueFrom(
            http().doPostRequest<unknown>(loginDataUrl(server), { email: user.email ?? '', generateNewChallenge: 'true' }),
          );
          let hash: string;
          try {
            const { bcryptSalt, challenge } = acceptedResult(loginChallengeSchema, loginData, HASH_FAILED, (text) => store._warn(text), 'login data');
            // Trimmed as the login trims it: the server only ever saw the trimmed password.
            hash = await challengeHash(oldPassword.trim(), bcryptSalt, challenge);
          } catch {
            return HASH_FAILED;
          }
          const answer = await firstValueFrom(
            http().doPostRequest<unknown>(syncServerUrl(server, 'syncusersettings', 'changePassword'), {
              syncSecret: device.syncSecret,
              deviceIdCode,
              oldPassword: hash,
              newPassword,
            }),
          );
          const reply = readChecked(syncEnvelopeSchema, answer, 'Unknown error', (text) => store._warn(text), 'password change reply');
          if (reply.result === 'Ok') return undefined;
          const objections = (reply.result as { errors?: { newpassword?: unknown } } | null | undefined)?.errors?.newpassword;
          if (objections !== undefined) {
            const rules = passwordRuleResults.safeParse(objections);
            return rules.success ? rules.data : 'Unknown error';
          }
          return backendErrorOf(reply) ?? 'Unknown error';
        } catch (error) {
          store._error('', error);
          throw error;
        }
      },

      async updateKnownUsersSyncSecrets(syncSecret: string): Promise<void> {
        const known = new Map<UserId, User>();
        for (const user of store.knownUsers()?.values() ?? []) {
          const copy = structuredClone(user) as { -readonly [K in keyof User]: User[K] };
          if (copy.syncDevice) copy.syncDevice = { ...copy.syncDevice, syncSecret };
          known.set(copy.id, copy);
        }
        store._debug('Migrating current user');
        const current = store.currentUser();
        const migrated: User | null = current?.syncDevice
          ? { ...current, syncDevice: { ...current.syncDevice, syncSecret, migratedToLink5Device: true } }
          : (current ?? null);
        await storeKnownUsers(known);
        await storeCurrentUser(migrated);
        patchState(store, { knownUsers: known, currentUser: migrated });
      },
    };
  }),
  withHooks({
    onInit(store) {
      const texts = inject(TranslocoService);
      // A language whose catalogue could not load is not forced again: the English fallback
      // would be undone at once and the two would take turns for ever.
      const failed = new Set<string>();
      const subscription = texts.events$.subscribe((event) => {
        if (event.type === 'translationLoadFailure') failed.add(event.payload.langName);
      });
      inject(DestroyRef).onDestroy(() => subscription.unsubscribe());
      const hold = inject(LanguageHold);
      let active = texts.getActiveLang();
      // The current user's language; with nobody logged in, the device's.
      const wantedTag = () => {
        if (hold.held()) return undefined;
        const user = store.currentUser();
        if (user === null) return deviceLanguageTag();
        return user?.lang || undefined;
      };
      const applyLanguage = () => {
        const tag = wantedTag();
        if (tag === undefined) return;
        const wanted = resolveLanguage(tag, texts);
        if (wanted !== active && !failed.has(wanted)) texts.setActiveLang(wanted);
      };
      const activeSubscription = texts.langChanges$.subscribe((lang) => {
        active = lang;
        // Not inside the notification: the listeners after this one would end on the language it replaces.
        queueMicrotask(applyLanguage);
      });
      inject(DestroyRef).onDestroy(() => activeSubscription.unsubscribe());
      effect(() => {
        wantedTag();
        untracked(applyLanguage);
      });
      void store._load();
    },
  }),
);
