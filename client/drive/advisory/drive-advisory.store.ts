import { computed, effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withProps, withState } from '@ngrx/signals';
import { TranslocoService } from '@jsverse/transloco';
import { firstValueFrom } from 'rxjs';

import { DateService } from '../../core/clock/date.service';
import { DeviceStore } from '../../core/device/device.store';
import { ToastService } from '../../core/dialogs/toast.service';
import { withCurrentUser } from '../../core/store/current-user.feature';
import { withLogger } from '../../core/store/logger.feature';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import { syncServerUrl } from '../../core/sync-http/sync-server-url';
import { DriveStore } from '../drive.store';
import {
  type DasC,
  type FarsightRearview,
  MIN_POLL_INTERVAL_MS,
  acceptedProxyUrl,
  dasFetchReplySchema,
  servedPollInterval,
  trainBindingReplySchema,
} from './drive-advisory-records';

/** A fetch that has not answered by then counts as failed; one that never ends would stop polling. */
export const ADVICE_FETCH_TIMEOUT_MS = 10_000;

const FETCH_CONTENT_TYPE = 'application/x-www-form-urlencoded;charset=UTF-8';
const BINDING_FAILED = 'Error train binding';
const FETCH_FAILED = 'Error on fetch';
const NO_SYNC_SECRET = 'No sync secret available';
const NO_TRAIN = 'No train number and train date available';
const NO_DEVICE_ID = 'No deviceId available';
// Two blanks, as the message has always read.
const NO_BINDING = 'No dasProxyUrl and dasCiTicket  available';
const BIND_FAILED_KEY = 'driveAdvisory.bindFailed';

/** The train a binding was made for. */
export interface BoundTrain {
  readonly trainNumber: string;
  readonly trainDate: string;
}

interface DriveAdvisoryState {
  dasC: DasC | undefined;
  farsightRearview: FarsightRearview | undefined;
  _pollInterval: number;
  _lastFetchAttemptTime: number | undefined;
  _dasCiTicket: string | undefined;
  _dasProxyUrl: string | undefined;
  _trackDasC: boolean;
  _boundTrain: BoundTrain | undefined;
}

const initialState = (): DriveAdvisoryState => ({
  dasC: undefined,
  farsightRearview: undefined,
  _pollInterval: MIN_POLL_INTERVAL_MS,
  _lastFetchAttemptTime: undefined,
  _dasCiTicket: undefined,
  _dasProxyUrl: undefined,
  _trackDasC: false,
  _boundTrain: undefined,
});

const sameTrain = (a: BoundTrain | undefined, b: BoundTrain | undefined) => a?.trainNumber === b?.trainNumber && a?.trainDate === b?.trainDate;

/**
 * The driver advisory: binds the selected train at the sync server while the advisory runs,
 * fetches the advice from the proxy the binding names at the service's interval, and unbinds
 * when it stops. Failures are logged; only a bind that leaves nothing bound stops the advisory
 * and says so.
 */
export const DriveAdvisoryStore = signalStore(
  { providedIn: 'root' },
  withLogger('DriveAdvisoryStore'),
  withCurrentUser(),
  withState<DriveAdvisoryState>(initialState),
  withProps(() => ({
    _drive: inject(DriveStore),
    _dates: inject(DateService),
    _device: inject(DeviceStore),
    _http: inject(SyncHttpService),
    _toasts: inject(ToastService),
    _texts: inject(TranslocoService),
  })),
  withComputed((store) => {
    const _initialized = computed(() => store._dasCiTicket() !== undefined && store._dasProxyUrl() !== undefined);
    return {
      _initialized,
      _fetchTrigger: computed(() => {
        const now = store._dates.currentDate().getTime();
        if (!store._drive.runningDriveAdvisory() || !_initialized()) return undefined;
        const last = store._lastFetchAttemptTime();
        if (last === undefined) return -1;
        return now - last >= store._pollInterval() ? last : undefined;
      }),
    };
  }),
  withMethods((store) => {
    let binding = false;

    const selectedTrain = (): BoundTrain => {
      const trainNumber = store._drive.selectedTrainNumber();
      const trainDate = store._drive.selectedDate();
      if (trainNumber === null || !trainDate) throw new Error(NO_TRAIN);
      return { trainNumber: String(trainNumber), trainDate };
    };

    const trainBinding = async (action: 'bind' | 'unbind', train: BoundTrain) => {
      const syncDevice = store._currentUser()?.syncDevice;
      if (!syncDevice?.serverUrl || !syncDevice.syncSecret) throw new Error(NO_SYNC_SECRET);
      const reply = await firstValueFrom(
        store._http.doPostRequest(syncServerUrl(syncDevice.serverUrl, 'trainbinding', action), [
          ['syncSecret', syncDevice.syncSecret],
          ['trainNumber', train.trainNumber],
          ['trainDate', train.trainDate],
        ]),
      );
      const parsed = trainBindingReplySchema.safeParse(reply);
      if (!parsed.success) throw new BindingRefused(reply);
      return parsed.data.result;
    };

    // Left running with nothing bound, the advisory would show the empty advice as if all were well.
    const bindFailed = () => {
      if (!store._drive.runningDriveAdvisory()) return;
      store._drive.setRunningDriveAdvisory(false);
      void store._toasts.showErrorMessage(store._texts.translate(BIND_FAILED_KEY));
    };

    const bind = async () => {
      if (store._dasCiTicket() !== undefined || binding) return;
      binding = true;
      try {
        const train = selectedTrain();
        const { dasCiTicket, dasProxyUrl, trackDasC } = await trainBinding('bind', train);
        // Partial bindings are not kept: a ticket alone would stop every later bind.
        if (!dasCiTicket || !acceptedProxyUrl(dasProxyUrl)) throw new Error('The binding holds no ticket and https proxy address.');
        patchState(store, { _dasCiTicket: dasCiTicket, _dasProxyUrl: dasProxyUrl, _trackDasC: trackDasC ?? false, _boundTrain: train });
      } catch (error) {
        store._error(BINDING_FAILED, causeOf(error));
        bindFailed();
      } finally {
        binding = false;
      }
    };

    const unbind = async () => {
      try {
        const train = store._boundTrain();
        if (!train) throw new Error(NO_TRAIN);
        await trainBinding('unbind', train);
        patchState(store, initialState());
      } catch (error) {
        // Kept bound: a later start for this train reuses the binding.
        store._error(BINDING_FAILED, causeOf(error));
      }
    };

    /** The fetch under way; a stop aborts it. */
    let underWay: AbortController | undefined;

    const fetchAdvice = async () => {
      const ticket = store._dasCiTicket();
      const proxyUrl = store._dasProxyUrl();
      const abort = (underWay = new AbortController());
      const stopped = abort.signal;
      const stillBound = () => !stopped.aborted && store._dasCiTicket() === ticket;
      const timeout = new AbortController();
      const onAbort = () => timeout.abort(stopped.reason);
      stopped.addEventListener('abort', onAbort);
      const timer = setTimeout(() => timeout.abort(new Error(`No answer within ${ADVICE_FETCH_TIMEOUT_MS} ms.`)), ADVICE_FETCH_TIMEOUT_MS);
      try {
        const deviceId = store._device.deviceIdCode();
        if (!deviceId) throw new Error(NO_DEVICE_ID);
        const train = store._boundTrain();
        if (!train) throw new Error(NO_TRAIN);
        if (!ticket || !proxyUrl) throw new Error(NO_BINDING);
        const body = new URLSearchParams([
          ['dasCiTicket', ticket],
          ['deviceId', deviceId],
          ['trainNumber', train.trainNumber],
          ['trainDate', train.trainDate],
        ]);
        const response = await fetch(`${proxyUrl}dasc/1.0/fetch`, {
          method: 'POST',
          headers: { 'Content-Type': FETCH_CONTENT_TYPE },
          body: body.toString(),
          signal: timeout.signal,
        });
        if (!response.ok) throw new Error(`HTTP ${response.status} ${response.statusText}`);
        const reply = dasFetchReplySchema.parse(await response.json());
        if (!stillBound()) return;
        if (reply.result !== 'ok') {
          store._error(FETCH_FAILED, { result: reply.result });
          return;
        }
        patchState(store, {
          _pollInterval: servedPollInterval(reply.pollInterval, store._pollInterval()),
          dasC: reply.dasC,
          farsightRearview: reply.farsightRearview,
        });
      } catch (error) {
        if (!stopped.aborted) store._error(FETCH_FAILED, error);
      } finally {
        clearTimeout(timer);
        stopped.removeEventListener('abort', onAbort);
        if (underWay === abort) underWay = undefined;
        if (stillBound()) patchState(store, { _lastFetchAttemptTime: Date.now() });
      }
    };

    return {
      _bind: bind,
      _unbind: unbind,
      _fetchAdvice: fetchAdvice,
      _abortFetch: () => underWay?.abort(),
      /** A failed unbind left the binding of another train: it never fetches for this one. */
      _dropStaleBinding(): boolean {
        const bound = store._boundTrain();
        let selected: BoundTrain | undefined;
        try {
          selected = selectedTrain();
        } catch {
          selected = undefined;
        }
        if (!bound || sameTrain(bound, selected)) return false;
        patchState(store, initialState());
        return true;
      },
    };
  }),
  withHooks({
    onInit(store) {
      // Each new trigger value starts one fetch; the next arises only once this one has ended.
      effect(() => {
        if (store._fetchTrigger() !== undefined) untracked(() => void store._fetchAdvice());
      });
      let last = { running: false, bound: false };
      effect(() => {
        const running = store._drive.runningDriveAdvisory();
        const bound = store._initialized();
        untracked(() => {
          if (running === last.running && bound === last.bound) return;
          last = { running, bound };
          if (!running) store._abortFetch();
          if (running && bound && store._dropStaleBinding()) return;
          if (running && !bound) void store._bind();
          else if (!running && bound) void store._unbind();
        });
      });
    },
  }),
);

/** A reply of the sync server that is not an "ok" binding. */
class BindingRefused extends Error {
  constructor(readonly reply: unknown) {
    super('The sync server refused the train binding.');
  }
}

function causeOf(error: unknown): unknown {
  return error instanceof BindingRefused ? { reply: error.reply } : error;
}
