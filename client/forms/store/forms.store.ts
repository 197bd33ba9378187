import { computed, effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withProps, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import { v4 as uuidv4 } from 'uuid';
import type * as z from 'zod/mini';

import { DeviceStore } from '../../core/device/device.store';
import { DiagnosticError } from '../../core/diagnostics/diagnostic-error';
import type { DiagnosticRecord } from '../../core/diagnostics/diagnostic-record';
import { ScopedKeyValueStorageService } from '../../core/storage/scoped-key-value-storage.service';
import { UserStorageKeys } from '../../core/storage/storage-keys';
import { setError, setInitialized, setInitializing, setLoaded, withCallState } from '../../core/store/call-state.feature';
import { withCurrentUser } from '../../core/store/current-user.feature';
import { withLogger } from '../../core/store/logger.feature';
import { KeyedSerialChains } from '../../core/store/serial-chain';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import { acceptedResult } from '../../core/sync-http/sync-reply';
import { syncServerUrl } from '../../core/sync-http/sync-server-url';
import type { UserProfile } from '../../core/user/user-profile';
import { type PublishedPair, readStoredDrafts, readStoredForms } from '../form-records';
import { type DraftForm, type FormId, type FormValue, type SyncForm, formKey } from '../forms.model';
import { cleanUpForms, downloadIds, fillSelectionGroups, publishedForms, takeDownloadedForms } from './form-lists';
import { downloadedFormsResult, publishedFormsResult } from './form-replies';
import { type FormUploadResult, formUploadMethods } from './form-uploads';

interface FormsState {
  formsMap: Record<string, SyncForm>;
  draftForms: DraftForm[];
  /** The scope whose collections are in memory; the derived values show them only while it is current. */
  _heldFor: string | null;
  _activeUploads: number;
  _syncingForms: boolean;
}

/** A change of the draft list; it throws to refuse the write. */
export type DraftChange = (list: readonly DraftForm[]) => DraftForm[];

export const LOAD_FAILED = 'Could not initialize forms';
const SYNC_FAILED = 'Error synchronizing forms';
const PROFILE_CHANGED = 'User profile changed during form sync';
const NO_PUBLISHED_LIST = 'Cannot download forms without a published form list';

const formsByKey = (forms: readonly SyncForm[]): Record<string, SyncForm> => Object.fromEntries(forms.map((form) => [formKey(form.id, form.version), form]));

const syncError = (message: string, phase: string, context: DiagnosticRecord, cause?: unknown) =>
  new DiagnosticError(message, { ...context, operation: 'sync_forms', phase }, cause);

/**
 * The current user's form definitions and filled-in forms. Every change of a user's draft list
 * runs on that user's serial chain (page saves, upload markers and outcomes, the load), so no
 * write starts from a list another one is about to replace.
 */
export const FormsStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('FormsStore'),
  withCurrentUser(),
  withState<FormsState>({ formsMap: {}, draftForms: [], _heldFor: null, _activeUploads: 0, _syncingForms: false }),
  withProps((_store, storage = inject(ScopedKeyValueStorageService)) => ({
    _storage: storage,
    _writes: new KeyedSerialChains(),
    /** Per scope: whether its last load could read the stored collections. */
    _loads: new Map<string, Promise<boolean>>(),
    _syncFlights: new Map<string, Promise<void>>(),
    _uploadFlights: new Map<string, Promise<FormUploadResult>>(),
    _directFlights: new Map<string, Promise<Pick<FormUploadResult, 'draftUid' | 'status'>>>(),
  })),
  withComputed((store) => {
    const currentScope = computed(() => {
      const profile = store._currentUserProfile();
      return profile ? store._storage.getScope(profile) : null;
    });
    const held = computed(() => store._heldFor() !== null && store._heldFor() === currentScope());
    const allDrafts = computed<readonly DraftForm[]>(() => (held() ? store.draftForms() : []));
    const knownForms = computed<Readonly<Record<string, SyncForm>>>(() => (held() ? store.formsMap() : {}));
    const inState = (...states: string[]) => computed(() => allDrafts().filter((draft) => states.includes(draft.state)));
    return {
      _currentScope: currentScope,
      allDrafts,
      knownForms,
      forms: computed(() => publishedForms(knownForms())),
      drafts: inState('draft'),
      readyToSyncForms: inState('readyToSync'),
      uncertainForms: inState('uploadUncertain', 'uploading'),
      syncedForms: inState('synchronized'),
      formsBusy: computed(() => store._activeUploads() > 0 || store._syncingForms()),
      formFillSelectionDataGroupsMap: computed(() => fillSelectionGroups(allDrafts(), knownForms())),
    };
  }),
  withMethods((store, http = inject(SyncHttpService), device = inject(DeviceStore)) => {
    const scopeOf = (profile: UserProfile) => store._storage.getScope(profile);
    const isCurrent = (scope: string) => store._currentScope() === scope;
    const holds = (scope: string) => isCurrent(scope) && store._heldFor() === scope;

    const assertCurrentProfile = (scope: string): void => {
      if (!isCurrent(scope)) throw new Error(PROFILE_CHANGED);
    };

    const storedDrafts = async (profile: UserProfile) =>
      readStoredDrafts(await store._storage.get<unknown>(UserStorageKeys.draftForms, profile));
    const storedForms = (profile: UserProfile) => store._storage.get<unknown>(UserStorageKeys.forms, profile).then(readStoredForms).then(formsByKey);
    /** The user's definitions: those in memory while they are this user's, else as stored, after the user's writes. */
    const formsOf = (profile: UserProfile, scope: string) =>
      store._writes.run(scope, async () => (holds(scope) ? store.formsMap() : storedForms(profile)));

    /** The serial write of a user's draft list; see `DraftChange`. */
    const writeDrafts = (profile: UserProfile, change: DraftChange, showFirst = false): Promise<DraftForm[]> => {
      const scope = scopeOf(profile);
      return store._writes.run(scope, async () => {
        if ((await store._loads.get(scope)) === false) throw new Error(LOAD_FAILED);
        const list = holds(scope) ? store.draftForms() : await storedDrafts(profile);
        const next = change(list);
        if (showFirst && holds(scope)) patchState(store, { draftForms: next });
        await store._storage.set(UserStorageKeys.draftForms, profile, next);
        if (holds(scope)) patchState(store, { draftForms: next });
        return next;
      });
    };

    const load = (profile: UserProfile | null): Promise<boolean> => {
      patchState(store, setInitializing());
      if (!profile) {
        patchState(store, { formsMap: {}, draftForms: [], _heldFor: null, ...setLoaded(), ...setInitialized() });
        return Promise.resolve(true);
      }
      const scope = scopeOf(profile);
      // The load queues behind the user's writes, so it reads what they stored.
      const read = store._writes.run(scope, async () => {
        const [formsMap, drafts] = await Promise.all([storedForms(profile), storedDrafts(profile)]);
        if (!isCurrent(scope)) return;
        patchState(store, {
          draftForms: drafts.map((draft) => (draft.state === 'uploading' ? { ...draft, state: 'uploadUncertain' } : draft)),
          formsMap,
          _heldFor: scope,
          ...setLoaded(),
          ...setInitialized(),
        });
      });
      const result = read.then(
        () => true,
        (error: unknown) => {
          if (isCurrent(scope)) {
            patchState(store, { ...setError(LOAD_FAILED), ...setInitialized() });
            store._error(LOAD_FAILED, error);
          }
          return false;
        },
      );
      store._loads.set(scope, result);
      return result;
    };

    const request = async (action: string, fields: Record<string, string>): Promise<unknown> => {
      const serverUrl = store._currentUser()?.syncDevice?.serverUrl ?? '';
      return firstValueFrom(http.doPostRequest<unknown>(syncServerUrl(serverUrl, 'formclientsync', action), fields));
    };

    const accepted = <S extends z.core.$ZodType>(schema: S, reply: unknown, failure: string, what: string) =>
      acceptedResult(schema, reply, failure, (text) => store._warn(text), what);

    const credentials = () => {
      const syncSecret = store._currentUser()?.syncDevice?.syncSecret;
      const deviceIdCode = device.deviceIdCode();
      return syncSecret && deviceIdCode ? { syncSecret, deviceIdCode } : undefined;
    };

    const loadPublished = async (): Promise<PublishedPair[]> => {
      const given = credentials();
      if (!given) throw new Error('Failed to retrieve published forms from server');
      return accepted(publishedFormsResult, await request('getPublishedForms', given), 'Failed to retrieve published forms from server', 'published forms');
    };

    /** Adds the downloaded definitions to `base`, the user's as cleaned up. */
    const download = async (
      profile: UserProfile | null,
      remaining: PublishedPair[] | undefined,
      published: PublishedPair[],
      base: () => Promise<Record<string, SyncForm>>,
    ) => {
      if (!remaining) throw new Error(NO_PUBLISHED_LIST);
      const given = credentials();
      if (!profile || !given) throw new Error('Cannot download forms without a user profile and sync credentials');
      const scope = scopeOf(profile);
      const answer = await request('downloadForms', { ...given, formsIds: JSON.stringify(downloadIds(remaining)) });
      assertCurrentProfile(scope);
      const forms = accepted(downloadedFormsResult, answer, 'Failed to download forms from server', 'downloaded forms');
      const formsMap = takeDownloadedForms(await base(), forms, published, new Date());
      await store._writes.run(scope, () => store._storage.set(UserStorageKeys.forms, profile, Object.values(formsMap)));
      assertCurrentProfile(scope);
      if (holds(scope)) patchState(store, { formsMap });
    };

    const getFormById = (id: FormId | null | undefined, version: number | string | null | undefined): SyncForm | undefined => {
      if (id === null || id === undefined || id === '' || id === 0 || version === null || version === undefined || version === '' || version === 0) {
        return undefined;
      }
      return store.knownForms()[formKey(id, version)];
    };
    const getDraftByUid = (uid: string | null | undefined) => (uid ? store.allDrafts().find((draft) => draft.uid === uid) : undefined);

    const createDraft = async (value: FormValue, form: SyncForm, readyToSync = false, uid?: string): Promise<DraftForm | undefined> => {
      const profile = store._currentUserProfile();
      if (!profile) {
        store._error(`Could not create draft for form ${form.id} (form version: ${form.version}). No user profile available.`);
        return undefined;
      }
      store._debug(`Creating draft for form ${form.id} (form version: ${form.version})`);
      let written: DraftForm | undefined;
      await writeDrafts(profile, (list) => {
        const existing = uid ? list.find((draft) => draft.uid === uid) : undefined;
        if (existing && existing.state !== 'draft') throw new Error('Cannot overwrite a submitted or uncertain form');
        written = {
          uid: existing?.uid ?? uuidv4(),
          state: readyToSync ? 'readyToSync' : 'draft',
          formData: structuredClone(value),
          formId: form.id,
          formVersion: form.version,
          name: form.name,
          createdAt: existing?.createdAt ?? new Date(),
        };
        return [...list.filter((draft) => draft.uid !== written!.uid), written];
      });
      return written;
    };

    const uploads = formUploadMethods(store, { writeDrafts, assertCurrentProfile, getFormById, getDraftByUid, scopeOf, createDraft });

    const runSync = async (profile: UserProfile, scope: string, context: DiagnosticRecord): Promise<void> => {
      const errors: Error[] = [];
      if (!(await (store._loads.get(scope) ?? load(profile)))) {
        errors.push(syncError(LOAD_FAILED, 'load_forms', context));
      } else {
        try {
          assertCurrentProfile(scope);
          errors.push(...(await uploads._upload(store.readyToSyncForms(), context)));
        } catch (error) {
          errors.push(syncError('Could not upload forms', 'prepare_upload', context, error));
        }
        let published: PublishedPair[] | undefined;
        try {
          assertCurrentProfile(scope);
          const pairs = await loadPublished();
          assertCurrentProfile(scope);
          published = pairs;
        } catch (error) {
          errors.push(syncError('Could not retrieve published forms', 'load_published_forms', context, error));
        }
        let remaining: PublishedPair[] | undefined;
        let cleanedUp: Record<string, SyncForm> | undefined;
        if (published) {
          try {
            assertCurrentProfile(scope);
            const cleaned = cleanUpForms(await formsOf(profile, scope), published, new Date());
            assertCurrentProfile(scope);
            if (holds(scope)) patchState(store, { formsMap: cleaned.formsMap });
            cleanedUp = cleaned.formsMap;
            remaining = cleaned.remaining;
          } catch (error) {
            errors.push(syncError('Could not clean up forms', 'clean_up_forms', context, error));
            remaining = published;
          }
        }
        try {
          const changed = !isCurrent(scope);
          const base = async () => cleanedUp ?? formsOf(profile, scope);
          await download(changed ? null : profile, changed ? undefined : remaining, published ?? [], base);
        } catch (error) {
          errors.push(syncError('Could not download forms', 'download_forms', context, error));
        }
      }
      if (errors.length > 0) {
        const aggregate = new AggregateError(errors, SYNC_FAILED);
        if (isCurrent(scope)) patchState(store, { ...setError(SYNC_FAILED), ...setInitialized() });
        store._error(SYNC_FAILED, aggregate);
        throw aggregate;
      }
    };

    return {
      getFormById,
      getDraftByUid,
      getSyncedFormByUid: (uid: string) => {
        const draft = getDraftByUid(uid);
        return draft?.state === 'synchronized' ? draft : undefined;
      },
      createDraft,

      async updateDraft(draft: DraftForm): Promise<void> {
        const profile = store._currentUserProfile();
        if (!profile) throw new Error('Cannot update draft without a user profile');
        await writeDrafts(profile, (list) => {
          const at = list.findIndex((held) => held.uid === draft.uid);
          if (at < 0) {
            store._warn(`Could not update draft ${draft.uid}. Draft does not exist.`);
            return [...list];
          }
          if (list[at].state !== 'draft') throw new Error('Cannot edit a submitted or queued form');
          if (draft.state !== 'draft' && draft.state !== 'readyToSync') throw new Error('Invalid draft update state');
          return list.map((held, index) => (index === at ? { ...draft, formData: structuredClone(draft.formData) } : held));
        });
      },

      async removeDraft(uid: string): Promise<void> {
        const profile = store._currentUserProfile();
        if (!profile) {
          store._error(`Could not remove draft ${uid}. No user profile available.`);
          return;
        }
        const draft = getDraftByUid(uid);
        if (!draft) {
          store._warn(`Could not remove draft ${uid}. Draft does not exist.`);
          return;
        }
        if (draft.state !== 'draft') throw new Error('Only drafts can be deleted');
        await writeDrafts(profile, (list) => {
          if (list.some((held) => held.uid === uid && held.state !== 'draft')) throw new Error('Only drafts can be deleted');
          return list.filter((held) => held.uid !== uid);
        });
      },

      /** Uploads the ready drafts and brings the definitions up to date; rejects with every failure at once. */
      syncForms(context: DiagnosticRecord = {}): Promise<void> {
        const profile = store._currentUserProfile();
        if (!profile) return Promise.reject(new Error('Cannot synchronize forms without a user profile'));
        const scope = scopeOf(profile);
        const running = store._syncFlights.get(scope);
        if (running) return running;
        patchState(store, { _syncingForms: true });
        const flight = runSync(profile, scope, context).finally(() => {
          store._syncFlights.delete(scope);
          patchState(store, { _syncingForms: store._syncFlights.size > 0 });
        });
        store._syncFlights.set(scope, flight);
        return flight;
      },

      ...uploads,
      _load: load,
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
