import { computed, effect, inject, resource, untracked } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withProps, withState } from '@ngrx/signals';

import { DateService } from '../../core/clock/date.service';
import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { DialogService } from '../../core/dialogs/dialog.service';
import { withLogger } from '../../core/store/logger.feature';
import { DriveStore } from '../drive.store';
import { DOPProxyHttpService } from './dop-proxy-http.service';
import { type DopResult, dopMessageKey, isNotAllowed, isRoleAlreadyInUse, isVersionMismatch } from './dop-result';
import { type DigitalOrderList, decodeOrderList } from './order-list';
import { VelbAlertsService } from './velb-alerts.service';
import { type VelbOrderAction, velbListUrl, velbOrderActionUrl, velbTrainUrl, velbVersionUrl } from './velb-addresses';

/** The least time between the end of one list fetch and the start of the next. */
export const ORDER_LIST_POLL_INTERVAL_MS = 10_000;

const NOT_INITIALIZED = 'Digital Order VELB Store not initialized.';
const CONNECTION_ERROR = 'digitalOrderVelb.messages.connectionError';

interface VelbOrderState {
  _orderList: DigitalOrderList | undefined;
  lastFetchDate: Date | undefined;
  selectedOrderIndex: number;
  _manualRefreshCount: number;
  _servedManualRefreshCount: number;
  _versionMismatchRefreshCount: number;
  _lastFetchAttemptTime: number | undefined;
}

interface ListFetchParams {
  readonly url: string;
  readonly triggerKey: number;
  readonly manualRefreshCount: number;
}

/** A platform failure as the start and stop see it; the cause names status and code. */
export class DopProxyError extends Error {
  constructor(readonly result: DopResult) {
    super('Error from dop proxy.', { cause: result.success ? undefined : `${result.status}:${result.error}` });
  }
}

const sameJson = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/**
 * Following the VLB orders of one train: the list polled every 10 s with conditional requests,
 * each new version's reception confirmed, single orders acknowledged, archived and taken back,
 * and the reactions to a lost lead role and to stale versions.
 */
export const DigitalOrderVelbStore = signalStore(
  { providedIn: 'root' },
  withLogger('DigitalOrderVelbStore'),
  withState<VelbOrderState>({
    _orderList: undefined,
    lastFetchDate: undefined,
    selectedOrderIndex: 0,
    _manualRefreshCount: 0,
    _servedManualRefreshCount: 0,
    _versionMismatchRefreshCount: 0,
    _lastFetchAttemptTime: undefined,
  }),
  withProps(() => ({
    _drive: inject(DriveStore),
    _configuration: inject(ConfigurationStore),
    _dop: inject(DOPProxyHttpService),
    _dates: inject(DateService),
    _dialogs: inject(DialogService),
    _alerts: inject(VelbAlertsService),
  })),
  withComputed((store) => {
    const _baseUrl = computed(() => {
      const url = store._configuration.velbDigitalOrderUrl();
      const train = store._drive.selectedTrainNumber();
      const date = store._drive.selectedDate();
      const access = store._drive.selectedVelbAccessData();
      if (!url || !train || !date || !access) return undefined;
      // The credential in force must always belong to the address formed: set it before anyone reads it.
      untracked(() => store._dop.setAuthentication(access));
      return velbTrainUrl(url, train, date);
    });
    const _digitalOrderUrl = computed(() => {
      const base = _baseUrl();
      const role = store._drive.selectedVelbUserRole();
      return base && role ? velbListUrl(base, role) : undefined;
    });
    const _orderListRefreshTrigger = computed(() => {
      const now = store._dates.currentDate().getTime();
      if (!store._drive.runningDigitalOrderVelb()) return undefined;
      const last = store._lastFetchAttemptTime();
      if (last === undefined) return -1;
      return now - last >= ORDER_LIST_POLL_INTERVAL_MS ? last : undefined;
    });
    const _listFetchParams = computed<ListFetchParams | undefined>(
      () => {
        const url = _digitalOrderUrl();
        if (!url || !store._drive.runningDigitalOrderVelb()) return undefined;
        const trigger = _orderListRefreshTrigger();
        const manualRefreshCount = store._manualRefreshCount();
        if (trigger === undefined && manualRefreshCount === store._servedManualRefreshCount()) return undefined;
        return { url: `${url}/current`, triggerKey: trigger ?? -1, manualRefreshCount };
      },
      { equal: sameJson },
    );
    return {
      _baseUrl,
      _digitalOrderUrl,
      _orderListRefreshTrigger,
      _listFetchParams,
      cssStyle: computed(() => store._orderList()?.usedStyling ?? ''),
      orderList: computed(() => (store._drive.runningDigitalOrderVelb() ? store._orderList() : undefined)),
      isLeadingTrainDriver: computed(() => store._drive.runningDigitalOrderVelb() && store._orderList()?.userRole === 'LeadingTrainDriver'),
    };
  }),
  withComputed((store) => ({
    _digitalOrderVersionUrl: computed(() => {
      const url = store._digitalOrderUrl();
      const version = store._orderList()?.version;
      return url && version ? velbVersionUrl(url, version) : undefined;
    }),
  })),
  withMethods((store) => {
    const showErrorMessage = async (operation: string, result: DopResult) => {
      const key = result.success ? undefined : `${result.status}:${result.error}`;
      store._error(`Error on ${operation}`, { key });
      await store._dialogs.infoAlert(dopMessageKey(result));
    };

    const reload = () => patchState(store, { _manualRefreshCount: store._manualRefreshCount() + 1 });

    const stop = () => {
      store._drive.setRunningDigitalOrderVelb(false);
      reset();
    };

    const reset = () => {
      const held = store._orderList() !== undefined || store.lastFetchDate() !== undefined || store.selectedOrderIndex() !== 0 || store._lastFetchAttemptTime() !== undefined;
      if (!held) return;
      patchState(store, {
        _orderList: undefined,
        lastFetchDate: undefined,
        _lastFetchAttemptTime: undefined,
        selectedOrderIndex: 0,
        _servedManualRefreshCount: store._manualRefreshCount(),
      });
    };

    // Stopped at once, not at the next effect run: a driver may take the lead back before it.
    const forcedLogout = async () => {
      stop();
      if (store._drive.selectedVelbUserRole() !== 'LeadingTrainDriver') return;
      if (!(await store._alerts.confirmTakeLeadAgain())) return;
      try {
        if (await takeLead(true)) store._drive.setRunningDigitalOrderVelb(true);
      } catch (error) {
        store._error('Could not take the lead back.', error);
      }
    };

    const handleError = async (operation: string, result: DopResult, silent: boolean) => {
      if (result.success) return;
      if (result.status === undefined) {
        await store._dialogs.infoAlert(CONNECTION_ERROR);
        return;
      }
      if (isNotAllowed(result)) {
        await forcedLogout();
        return;
      }
      if (isVersionMismatch(result)) {
        if (silent) {
          store._error(`Error on ${operation}`, { key: `${result.status}:${result.error}` });
          return;
        }
        const noted = store._digitalOrderUrl();
        await showErrorMessage(operation, result);
        if (store._drive.runningDigitalOrderVelb() && store._digitalOrderUrl() === noted) {
          reload();
          patchState(store, { _versionMismatchRefreshCount: store._manualRefreshCount() });
        }
        return;
      }
      void showErrorMessage(operation, result);
    };

    /** Takes a list a reply carries; the result's success, failing for a reply that does not decode. */
    const processResult = async (operation: string, result: DopResult, silent = false): Promise<boolean> => {
      if (result.success) {
        const list = decodeOrderList(result.result);
        if (list) patchState(store, { lastFetchDate: store._dates.currentDate(), _orderList: list });
      } else {
        await handleError(operation, result, silent);
      }
      return result.success;
    };

    const confirmReception = async (silent: boolean) => {
      const url = store._digitalOrderVersionUrl();
      if (!url) throw new Error(NOT_INITIALIZED);
      return processResult('confirmReception', await store._dop.doPostRequest(`${url}/confirm-reception`), silent);
    };

    const orderAction = async (operation: string, action: VelbOrderAction, orderId: string) => {
      const url = store._digitalOrderVersionUrl();
      if (!url) throw new Error(NOT_INITIALIZED);
      return processResult(operation, await store._dop.doPostRequest(velbOrderActionUrl(url, orderId, action)));
    };

    const leadRequest = async (path: 'take-lead' | 'resign-lead', body?: Record<string, unknown>) => {
      const base = store._baseUrl();
      if (!base) throw new Error(NOT_INITIALIZED);
      if (store._drive.selectedVelbUserRole() !== 'LeadingTrainDriver') return undefined;
      return store._dop.doPostRequest(`${base}/${path}`, body);
    };

    async function takeLead(force = false): Promise<boolean> {
      const result = await leadRequest('take-lead', force ? { force: true } : undefined);
      if (result === undefined) return false;
      if (result.success) return true;
      if (isRoleAlreadyInUse(result)) return false;
      void showErrorMessage('takeLead', result);
      throw new DopProxyError(result);
    }

    /** One fetch of the list; `signal` is aborted when newer parameters supersede it. */
    const fetchList = async (params: ListFetchParams, signal: AbortSignal) => {
      const prev = untracked(store._orderList);
      const served = untracked(store._servedManualRefreshCount);
      const manual = params.manualRefreshCount > served;
      const mismatchCount = untracked(store._versionMismatchRefreshCount);
      const silent = served < mismatchCount && mismatchCount <= params.manualRefreshCount;
      try {
        const result = await store._dop.doGetRequest(params.url, prev?.version, signal);
        if (signal.aborted) return;
        const now = store._dates.currentDate();
        if (result.success) {
          const list = decodeOrderList(result.result);
          patchState(store, list ? { lastFetchDate: now, _orderList: list } : { lastFetchDate: now });
          if (list) await confirmReception(silent);
        } else if (result.status === 304) {
          patchState(store, { lastFetchDate: now });
        } else if (isNotAllowed(result)) {
          void forcedLogout();
        } else if (isVersionMismatch(result) && (!prev || manual)) {
          await handleError('fetchOrderList', result, silent);
        } else if (!prev && result.status === 500) {
          stop();
          await handleError('fetchOrderList', result, silent);
        } else if (manual) {
          await handleError('fetchOrderList', result, silent);
        }
      } catch (error) {
        store._error('Failed to load VELB digital order list', error);
        if (manual) void store._dialogs.infoAlert(CONNECTION_ERROR);
      } finally {
        if (!signal.aborted && store._drive.runningDigitalOrderVelb()) {
          // The clock signal ticks once a second: its last tick may lie up to a second before now.
          patchState(store, { _lastFetchAttemptTime: Date.now(), _servedManualRefreshCount: params.manualRefreshCount });
        }
      }
    };

    return {
      takeLead,
      async resignLead(): Promise<boolean> {
        const result = await leadRequest('resign-lead');
        if (result === undefined) return false;
        if (result.success) return true;
        throw new DopProxyError(result);
      },
      acknowledgeRoute: (orderId: string) => orderAction('acknowledgeRoute', 'acknowledge', orderId),
      markCompleted: (orderId: string) => orderAction('markCompleted', 'mark-completed', orderId),
      markUncompleted: (orderId: string) => orderAction('markUncompleted', 'mark-uncompleted', orderId),
      selectOrder(index: number): void {
        patchState(store, { selectedOrderIndex: index });
      },
      reload,
      _fetchList: fetchList,
      _reset: reset,
      /** The message shown for a failure, as the start and stop show it. */
      showErrorMessage,
    };
  }),
  withProps((store) => ({
    _listResource: resource({
      params: () => store._listFetchParams(),
      loader: ({ params, abortSignal }) => store._fetchList(params, abortSignal),
    }),
  })),
  withComputed((store) => ({
    isLoadingOrderList: computed(() => store._listResource.isLoading()),
  })),
  withHooks({
    onInit(store) {
      // Nothing of a stopped order stays: the next run shows no list until its first fetch answers.
      effect(() => {
        if (!store._drive.runningDigitalOrderVelb()) untracked(() => store._reset());
      });
    },
  }),
);

