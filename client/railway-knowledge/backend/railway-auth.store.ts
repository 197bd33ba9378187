import { computed, effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withProps, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import * as z from 'zod/mini';

import { DeviceStore } from '../../core/device/device.store';
import { withLogger } from '../../core/store/logger.feature';
import { UserStore } from '../../core/user/user.store';
import { FORM_CONTENT_TYPE } from './host-form-post';
import { RailwayHttpClientService } from './railway-http-client.service';
import { NO_SERVER_ADDRESS, type RailwaySessionStatus, railwayBaseUrl } from './railway-session';

interface RailwayAuthState {
  _sessionId: string | null;
  _status: RailwaySessionStatus;
}

// `success` is not read: only a non-empty text result opens a session.
const loginReply = z.looseObject({ result: z.nullish(z.string()) });

/**
 * The railway-knowledge session: a login whenever the current user record is replaced or the
 * device identity changes, and on request. The id never leaves this store but as a header.
 */
export const RailwayAuthStore = signalStore(
  { providedIn: 'root' },
  withLogger('RailwayAuthStore'),
  withState<RailwayAuthState>({ _sessionId: null, _status: 'loading' }),
  withProps(() => ({
    _users: inject(UserStore),
    _device: inject(DeviceStore),
    _client: inject(RailwayHttpClientService),
    _logins: { latest: 0, running: false },
  })),
  withComputed(({ _users, _sessionId, _status }) => ({
    baseUrl: computed(() => railwayBaseUrl(_users.currentUser())),
    sessionId: computed(() => _sessionId()),
    status: computed(() => _status()),
  })),
  withMethods((store) => {
    const login = async (refresh: boolean): Promise<void> => {
      const run = ++store._logins.latest;
      store._logins.running = true;
      // Synchronous on purpose: a caller waiting for "resolved" must not see the last login's.
      patchState(store, refresh ? { _status: 'reloading' } : { _status: 'loading', _sessionId: null });
      const finish = (sessionId: string | null, status: RailwaySessionStatus) => {
        if (run !== store._logins.latest) return;
        store._logins.running = false;
        patchState(store, { _sessionId: sessionId, _status: status });
      };
      const user = store._users.currentUser();
      const syncSecret = user?.syncDevice?.syncSecret;
      const deviceIdCode = store._device.deviceIdCode();
      if (!syncSecret || !deviceIdCode) {
        finish(null, 'resolved');
        return;
      }
      try {
        const base = railwayBaseUrl(user);
        if (!base) throw new Error(NO_SERVER_ADDRESS);
        const reply = loginReply.parse(
          await firstValueFrom(
            store._client.post(`${base}syncrideknowledge/login`, { deviceIdCode, syncSecret }, { 'Content-Type': FORM_CONTENT_TYPE }),
          ),
        );
        finish(reply.result || null, 'resolved');
      } catch (error) {
        if (run === store._logins.latest) store._warn('Railway-knowledge login failed', error instanceof Error ? error.message : String(error));
        finish(null, 'error');
      }
    };
    return {
      _login: login,
      /** A new login with the same parameters; the id stays until it ends. Ignored while one runs. */
      refreshSessionId(): void {
        if (store._logins.running) return;
        void login(true);
      },
    };
  }),
  withHooks({
    onInit(store) {
      effect(() => {
        // Every replacement of the record counts, also one with equal values.
        store._users.currentUser();
        store._device.deviceIdCode();
        untracked(() => void store._login(false));
      });
    },
  }),
);
