import { Injector, computed, effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withProps, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import * as z from 'zod/mini';

import { DateService } from '../clock/date.service';
import { ScopedKeyValueStorageService } from '../storage/scoped-key-value-storage.service';
import { scopePrefix } from '../storage/scoped-key';
import { UserStorageKeys } from '../storage/storage-keys';
import { withCurrentUser } from '../store/current-user.feature';
import { jsonEqual } from '../store/json-equal';
import { withLogger } from '../store/logger.feature';
import { SyncHttpService } from '../sync-http/sync-http.service';
import { syncServerUrl } from '../sync-http/sync-server-url';
import { UserProfile, sameUserProfile } from '../user/user-profile';
import { readChecked, readStored } from '../validation/read-checked';

export interface TickerMessage {
  readonly message: string;
  /** End of validity, whole seconds since 1970 (UTC). */
  readonly validUntil: number;
  readonly [member: string]: unknown;
}

export const TICKER_REFRESH_MS = 300_000;

const tickerListSchema = z.array(z.looseObject({ message: z.string(), validUntil: z.number() }));

const tickerReplySchema = z.looseObject({ success: z.optional(z.unknown()), result: z.optional(z.unknown()), backendError: z.optional(z.unknown()) });

const FETCH_FAILED = 'Could not fetch ticker messages';

interface TickerState {
  tickerMessages: readonly TickerMessage[] | undefined;
  lastRefresh: number | undefined;
}

export const TickerMessageStore = signalStore(
  { providedIn: 'root' },
  withLogger('TickerMessageStore'),
  withCurrentUser(),
  withState<TickerState>({ tickerMessages: undefined, lastRefresh: undefined }),
  withProps(() => ({
    _clock: inject(DateService),
    // Per profile, so a slow fetch for a former user does not hold up the next one.
    _refreshing: new Set<string>(),
  })),
  withComputed(({ tickerMessages, _clock }) => ({
    messages: computed<readonly string[] | undefined>(
      () => {
        _clock.currentMinute();
        const now = Math.round(Date.now() / 1000);
        const valid = (tickerMessages() ?? []).filter((entry) => now < entry.validUntil).map((entry) => entry.message);
        return valid.length > 0 ? valid : undefined;
      },
      { equal: jsonEqual },
    ),
  })),
  withMethods((store, storage = inject(ScopedKeyValueStorageService), injector = inject(Injector)) => ({
    async _load(profile: UserProfile | null): Promise<void> {
      if (!profile) {
        patchState(store, { tickerMessages: undefined });
        return;
      }
      let stored: readonly TickerMessage[] | undefined;
      try {
        const value = await storage.get<unknown>(UserStorageKeys.tickerMessages, profile);
        stored = readStored(tickerListSchema, value, (text) => store._warn(text), 'stored ticker messages');
      } catch (error) {
        // The former user's messages must not stay on show for this one.
        store._error('Could not initialize TickerMessage store', error);
      }
      if (sameUserProfile(store._currentUserProfile(), profile)) patchState(store, { tickerMessages: stored?.length ? stored : undefined });
    },

    async _refresh(profile: UserProfile): Promise<void> {
      const scope = scopePrefix(profile);
      if (store._refreshing.has(scope)) return;
      store._refreshing.add(scope);
      try {
        const device = store._currentUser()?.syncDevice;
        if (!device?.serverUrl) return;
        let list: readonly TickerMessage[] | undefined;
        try {
          const body = await firstValueFrom(
            injector.get(SyncHttpService).doPostRequest<unknown>(syncServerUrl(device.serverUrl, 'syncng', 'getTickerMessages'), {
              syncSecret: device.syncSecret ?? '',
            }),
          );
          const reply = readChecked(tickerReplySchema, body, FETCH_FAILED, (text) => store._warn(text), 'ticker reply');
          // The envelope carries "ok" and other texts for many actions: only a list is messages.
          if (reply.success === true) list = readChecked(tickerListSchema, reply.result, FETCH_FAILED, (text) => store._warn(text), 'ticker messages');
          else store._error('Backend error on fetch ticker messages', new Error(typeof reply.backendError === 'string' ? reply.backendError : undefined));
        } catch (error) {
          store._error(FETCH_FAILED, error);
        }
        if (!list) return;
        await storage.set(UserStorageKeys.tickerMessages, profile, list);
        // A reply for a user who is no longer current is kept for that user only.
        if (sameUserProfile(store._currentUserProfile(), profile)) patchState(store, { tickerMessages: list.length ? list : undefined });
      } catch (error) {
        store._error(FETCH_FAILED, error);
      } finally {
        store._refreshing.delete(scope);
      }
    },
  })),
  withHooks({
    onInit(store) {
      effect(() => {
        const profile = store._currentUserProfile();
        untracked(() => void store._load(profile));
      });
      // Checked on each minute tick: a refresh at once for a new profile, then every five minutes.
      let previous: UserProfile | null = null;
      effect(() => {
        store._clock.currentMinute();
        const profile = store._currentUserProfile();
        untracked(() => {
          // Another profile counts as never refreshed, even when the switch skipped "nobody".
          const switched = !sameUserProfile(previous, profile);
          previous = profile;
          if (!profile) {
            patchState(store, { lastRefresh: undefined });
            return;
          }
          const now = Date.now();
          const last = switched ? undefined : store.lastRefresh();
          if (last !== undefined && now - last < TICKER_REFRESH_MS) return;
          patchState(store, { lastRefresh: now });
          void store._refresh(profile);
        });
      });
    },
  }),
);
