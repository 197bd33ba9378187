import { computed, effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withProps, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import * as z from 'zod/mini';

import { ScopedKeyValueStorageService } from '../../core/storage/scoped-key-value-storage.service';
import { UserStorageKeys } from '../../core/storage/storage-keys';
import { setError, setInitialized, setLoaded, withCallState } from '../../core/store/call-state.feature';
import { withCurrentUser } from '../../core/store/current-user.feature';
import { withLogger } from '../../core/store/logger.feature';
import { runFirstLoad } from '../../core/store/run-first-load';
import { SerialChain } from '../../core/store/serial-chain';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import type { SyncReply } from '../../core/sync-http/sync-reply';
import { syncServerUrl } from '../../core/sync-http/sync-server-url';
import { type UserProfile, sameUserProfile } from '../../core/user/user-profile';
import { readChecked, unsetWhenNull } from '../../core/validation/read-checked';
import {
  type ConfirmationRequest,
  INVALID_LIST,
  confirmationsByFile,
  hasSignature,
  isConfirmed,
  isIdentical,
  localTimestamp,
  matchesExactly,
  uploadRecords,
  validateConfirmationList,
} from './confirmation-request';

interface ConfirmationsState {
  requests: readonly ConfirmationRequest[];
  /** The profile `requests` belong to; they are shown only while it is current. */
  heldFor: UserProfile | null;
}

const SYNC_FAILED = 'Error synchronizing confirmations';

// Each request of the list is checked on its own. A list left out (or null) counts as empty, as it
// does in a reply without a result; a list of another kind fails.
const listedResult = z.pipe(
  unsetWhenNull(z.looseObject({ confirmationRequests: unsetWhenNull(z.array(z.unknown())) })),
  z.transform((result) => result?.confirmationRequests ?? []),
);

/** A rejection of `syncConfirmations` whose error state and log are already written. */
class ConfirmationSyncError extends Error {}

/**
 * The current user's read-confirmation requests: confirming, copying a confirmation to identical
 * requests, and the exchange with the server during a synchronisation. Every write of the list
 * runs on one chain, so a confirmation given while an upload waits for the server survives it.
 */
export const ConfirmationsStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('ConfirmationsStore'),
  withCurrentUser(),
  withState<ConfirmationsState>({ requests: [], heldFor: null }),
  withProps(() => ({ _chain: new SerialChain(), _loads: { latest: 0 } })),
  withComputed((store) => {
    const confirmationRequests = computed<readonly ConfirmationRequest[]>(() => {
      const heldFor = store.heldFor();
      return heldFor && sameUserProfile(heldFor, store._currentUserProfile()) ? store.requests() : [];
    });
    const displayableRequests = computed(() => confirmationRequests().filter((request) => !!request.uuid));
    return {
      confirmationRequests,
      confirmedRequests: computed(() => confirmationRequests().filter(isConfirmed)),
      unconfirmedRequests: computed(() => confirmationRequests().filter((request) => !isConfirmed(request))),
      displayableRequests,
      confirmationsByFileUuid: computed<ReadonlyMap<string, ConfirmationRequest>>(() => confirmationsByFile(displayableRequests())),
    };
  }),
  withMethods((store, storage = inject(ScopedKeyValueStorageService), http = inject(SyncHttpService)) => {
    const isCurrent = (profile: UserProfile) => sameUserProfile(store._currentUserProfile(), profile);
    const holds = (profile: UserProfile) => !!store.heldFor() && sameUserProfile(store.heldFor(), profile);

    const readStored = async (profile: UserProfile): Promise<ConfirmationRequest[]> => {
      const { requests, skipped } = validateConfirmationList((await storage.get<unknown>(UserStorageKeys.confirmationRequests, profile)) ?? []);
      if (skipped > 0) store._warn(`Skipped ${skipped} invalid confirmation requests`);
      return requests;
    };

    /** Writes the list for the profile; shows it (true) only while that profile is current. */
    const persist = async (profile: UserProfile, requests: readonly ConfirmationRequest[], afterSync = false): Promise<boolean> => {
      await storage.set(UserStorageKeys.confirmationRequests, profile, requests);
      if (!isCurrent(profile)) return false;
      patchState(store, { requests, heldFor: profile, ...(afterSync ? { ...setLoaded(), ...setInitialized() } : {}) });
      return true;
    };

    /** Queues a change; it does nothing once another profile has become current. */
    const mutate = <T>(profile: UserProfile, otherwise: T, change: () => Promise<T>): Promise<T> =>
      store._chain.run(() => (isCurrent(profile) ? change() : Promise.resolve(otherwise)));

    const fail = (state: string, log: string, data: unknown = null): never => {
      patchState(store, setError(state));
      store._warn(log, data);
      throw new ConfirmationSyncError(state);
    };

    return {
      getOpenConfirmation(requestId: number, uuid: string): ConfirmationRequest | undefined {
        const request = store.confirmationRequests().find((r) => r.requestId === requestId && r.uuid === uuid && !isConfirmed(r));
        return request ? { ...request } : undefined;
      },

      /** True when the confirmation was stored for the current profile; a failed write rejects. */
      confirm(request: ConfirmationRequest, signature?: string): Promise<boolean> {
        const profile = store._currentUserProfile();
        if (!profile) return Promise.resolve(false);
        return mutate(profile, false, async () => {
          const list = store.confirmationRequests();
          const index = list.findIndex((held) => !isConfirmed(held) && matchesExactly(held, request));
          if (index < 0) return false;
          const open = list[index];
          if (open.signatureRequired && !hasSignature(signature)) return false;
          const confirmed: ConfirmationRequest = {
            ...open,
            confirmationTimestamp: localTimestamp(new Date()),
            ...(signature === undefined ? {} : { signature }),
          };
          return persist(profile, list.map((held, at) => (at === index ? confirmed : held)));
        });
      },

      findIdenticalUnconfirmed(request: ConfirmationRequest): ConfirmationRequest[] {
        if (!request.checksum) return [];
        return store
          .unconfirmedRequests()
          .filter((other) => other.requestId !== request.requestId && isIdentical(other, request));
      },

      /** Gives the still open ones of `identical` the confirmation of `request`. */
      confirmIdentical(request: ConfirmationRequest, identical: readonly ConfirmationRequest[]): Promise<void> {
        const profile = store._currentUserProfile();
        if (!profile) return Promise.resolve();
        return mutate(profile, undefined, async () => {
          const list = store.confirmationRequests();
          const source = list.find((held) => isConfirmed(held) && matchesExactly(held, request));
          if (!source?.checksum || (source.signatureRequired && !hasSignature(source.signature))) return;
          let changed = false;
          const next = list.map((held) => {
            const wanted = identical.find((other) => other.requestId === held.requestId);
            if (!wanted || isConfirmed(held) || !matchesExactly(held, wanted) || !isIdentical(held, source)) return held;
            changed = true;
            const { signature: _old, ...rest } = held;
            return {
              ...rest,
              confirmationTimestamp: source.confirmationTimestamp,
              ...(source.signature === undefined ? {} : { signature: source.signature }),
            };
          });
          if (changed) await persist(profile, next);
        });
      },

      /**
       * Uploads every confirmed request and takes the server's list, keeping confirmations given
       * meanwhile. Resolves after the merge, or when another profile became current; rejects on
       * any failure, with the error state set and logged and the held list unchanged.
       */
      async syncConfirmations(): Promise<void> {
        const profile = store._currentUserProfile();
        if (!profile) fail('No user profile available', 'No user profile available, aborting syncConfirmations request');
        const device = store._currentUser()?.syncDevice;
        if (!device?.syncSecret) fail('No sync secret available', 'No sync secret available, aborting syncConfirmations request');
        const user = profile as UserProfile;
        try {
          await store._chain.idle();
          if (!isCurrent(user)) return;
          const local = holds(user) ? store.requests() : await readStored(user);
          if (!isCurrent(user)) return;
          const snapshot = new Map(local.filter(isConfirmed).map((request) => [request.requestId, request]));
          const reply = await firstValueFrom(
            http.doPostRequest<SyncReply>(
              syncServerUrl(device?.serverUrl ?? '', 'ionicsync', 'syncConfirmations'),
              { syncSecret: device?.syncSecret, confirmedFiles: JSON.stringify(uploadRecords([...snapshot.values()])) },
            ),
          );
          if (!isCurrent(user)) return;
          if (reply?.success !== true) {
            patchState(store, setError('Synchronization failed'));
            store._error('Synchronization failed', { backendError: reply?.backendError });
            throw new ConfirmationSyncError(`Synchronization failed: ${reply?.backendError ?? 'no success'}`);
          }
          // Without a list the server holds no request open: what this upload delivered leaves the list.
          const listed = readChecked(listedResult, reply.result, INVALID_LIST, (text) => store._warn(text), 'confirmations result');
          const { requests: fromServer, skipped } = validateConfirmationList(listed);
          if (skipped > 0) store._warn(`Skipped ${skipped} invalid confirmation requests`);
          await mutate(user, undefined, async () => {
            const held = holds(user) ? store.requests() : await readStored(user);
            const given = held.filter((request) => {
              if (!isConfirmed(request)) return false;
              const uploaded = snapshot.get(request.requestId);
              return (
                !uploaded ||
                uploaded.confirmationTimestamp !== request.confirmationTimestamp ||
                uploaded.signature !== request.signature
              );
            });
            const kept = new Set(given.map((request) => request.requestId));
            await persist(user, [...given, ...fromServer.filter((request) => !kept.has(request.requestId))], true);
          });
        } catch (error) {
          if (error instanceof ConfirmationSyncError) throw error;
          if (!isCurrent(user)) return;
          patchState(store, setError(SYNC_FAILED));
          store._error(SYNC_FAILED, error);
          throw new Error(`${SYNC_FAILED}: ${error instanceof Error ? error.message : String(error)}`, { cause: error });
        }
      },

      async _load(profile: UserProfile | null): Promise<void> {
        const load = ++store._loads.latest;
        const wanted = () => load === store._loads.latest && (profile === null || isCurrent(profile));
        await runFirstLoad(
          store,
          async () => {
            if (!profile) return { requests: [], heldFor: null };
            const requests = await readStored(profile);
            // A synchronisation may have stored a newer list for this profile meanwhile.
            return holds(profile) ? {} : { requests, heldFor: profile };
          },
          { state: 'Could not initialize confirmation requests', log: 'Could not initialize confirmation requests' },
          wanted,
        );
      },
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
