import { effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withHooks, withMethods, withProps, withState } from '@ngrx/signals';
import { v4 as uuidV4 } from 'uuid';

import { ScopedKeyValueStorageService } from '../../core/storage/scoped-key-value-storage.service';
import { UserStorageKeyOf, UserStorageKeys } from '../../core/storage/storage-keys';
import { withCurrentUser } from '../../core/store/current-user.feature';
import { withLogger } from '../../core/store/logger.feature';
import { ProfileRecords } from '../../core/user/profile-records';
import type { ProfileWrites } from '../../core/user/profile-writes';
import { type UserProfile, sameUserProfile } from '../../core/user/user-profile';
import type { FileEntry } from '../../documents/catalogue/file-entry';
import { newestFirst, readHeads, readLegacyReports, readSections } from './stored-reports';
import type { AlmanacSyncReport, SyncReport, SyncReportFileEntry, SyncReportHead } from './sync-report';

interface ReportsState {
  syncReports: readonly SyncReportHead[];
  selectedSyncReport: SyncReportHead | undefined;
  selectedSyncReportDetail: readonly AlmanacSyncReport[] | undefined;
}

const markRead = (entries: readonly SyncReportFileEntry[], checksum: string) =>
  entries.map((entry) => (entry.file.checksum === checksum && !entry.read ? { ...entry, read: true } : entry));

/**
 * The current user's synchronisation reports: a list of heads, newest first, and each report's
 * sections under a key of its own. Operations never fail towards their callers; failures are
 * logged and the shown state stays as it was.
 */
export const SynchronizationReportStore = signalStore(
  { providedIn: 'root' },
  withLogger('SynchronizationReportStore'),
  withCurrentUser(),
  withState<ReportsState>({ syncReports: [], selectedSyncReport: undefined, selectedSyncReportDetail: undefined }),
  withProps((store) => ({
    _storage: inject(ScopedKeyValueStorageService),
    // Lives as long as the application; report ids are random, so profiles cannot meet in it.
    _sections: new Map<string, readonly AlmanacSyncReport[]>(),
    _records: new ProfileRecords(store._currentUserProfile),
  })),
  withMethods((store) => {
    const current = (profile: UserProfile) => sameUserProfile(store._currentUserProfile(), profile);
    const writeSections = async (profile: UserProfile, id: string, sections: readonly AlmanacSyncReport[]) => {
      await store._storage.set(UserStorageKeyOf.synchronizationReportDetails(id), profile, sections);
      store._sections.set(id, sections);
    };
    /** Writes the profile's heads as `edit` changes them from the profile's own list. */
    const changeHeads = (profile: UserProfile, edit: (heads: readonly SyncReportHead[]) => readonly SyncReportHead[], before?: () => Promise<void>) =>
      store._records.update(
        profile,
        {
          memory: () => store.syncReports(),
          stored: async () => readHeads(await store._storage.get<unknown>(UserStorageKeys.synchronizationReportsMeta, profile)),
        },
        async (stored) => {
          const heads = edit(stored);
          await before?.();
          await store._storage.set(UserStorageKeys.synchronizationReportsMeta, profile, heads);
          return heads;
        },
        (heads) => patchState(store, { syncReports: heads }),
      );
    return {
      /** Files the report of a run under the run's user; dropped when another profile is current already. */
      async addSyncReport(report: SyncReport, writes: ProfileWrites): Promise<void> {
        const profile = writes.profile;
        if (!profile || !writes.allows('sync report')) return;
        try {
          const { almanacSyncReports: sections, ...head } = report;
          if (sections.length === 0) {
            store._info('Adding empty sync report skipped.', { almanacCount: 0 });
            return;
          }
          await changeHeads(
            profile,
            (heads) => newestFirst([...heads, head]),
            () => writeSections(profile, head.id, sections),
          );
          store._debug('Sync report added.', { phase: 'sync_report_added', almanacCount: sections.length });
        } catch (error) {
          store._error('Could not add sync report.', error);
        }
      },

      async setActiveSyncReport(head: SyncReportHead | undefined): Promise<void> {
        patchState(store, { selectedSyncReport: head, selectedSyncReportDetail: undefined });
        const profile = store._currentUserProfile();
        if (!head || !profile) return;
        let sections = store._sections.get(head.id);
        if (!sections) {
          try {
            sections = readSections(await store._storage.get<unknown>(UserStorageKeyOf.synchronizationReportDetails(head.id), profile));
          } catch (error) {
            store._error('Could not load sync report.', error);
          }
          if (sections) store._sections.set(head.id, sections);
        }
        if (store.selectedSyncReport()?.id === head.id && current(profile)) patchState(store, { selectedSyncReportDetail: sections });
      },

      async markAsRead(head: SyncReportHead): Promise<void> {
        const profile = store._currentUserProfile();
        if (!profile) return;
        const confirmed: SyncReportHead = { ...head, state: 'confirmed', confirmedAt: new Date().toISOString() };
        try {
          await changeHeads(profile, (heads) => heads.map((item) => (item.id === head.id ? confirmed : item)));
          if (store.selectedSyncReport()?.id === head.id) patchState(store, { selectedSyncReport: confirmed });
        } catch (error) {
          store._error('Could not mark report as read.', error);
        }
      },

      async markReportFileAsRead(file: FileEntry): Promise<void> {
        const head = store.selectedSyncReport();
        const sections = store.selectedSyncReportDetail();
        const profile = store._currentUserProfile();
        const checksum = file.checksum;
        if (!head || !sections || !checksum || !profile) return;
        try {
          const marked = sections.map((section) => ({
            ...section,
            filesAdded: markRead(section.filesAdded, checksum),
            filesDeleted: markRead(section.filesDeleted, checksum),
            filesWithMetaDataChanges: markRead(section.filesWithMetaDataChanges, checksum),
          }));
          await writeSections(profile, head.id, marked);
          if (store.selectedSyncReport()?.id === head.id) patchState(store, { selectedSyncReportDetail: marked });
          store._debug('Marked sync report file as read.', { phase: 'sync_report_file_read' });
        } catch (error) {
          store._error('Could not mark report file(s) as read.', error);
        }
      },

      /** Converts reports an older build kept in one list, then reads the heads. */
      async _load(profile: UserProfile | null): Promise<void> {
        patchState(store, { syncReports: [], selectedSyncReport: undefined, selectedSyncReportDetail: undefined });
        await store._records.load(profile, async () => {
          if (!profile) return false;
          try {
            const legacy = readLegacyReports(await store._storage.get<unknown>(UserStorageKeys.synchronizationReports, profile));
            if (legacy) {
              const heads: SyncReportHead[] = [];
              for (const { head, sections } of legacy) {
                const id = uuidV4();
                await writeSections(profile, id, sections);
                heads.push({ id, ...head });
              }
              await store._storage.set(UserStorageKeys.synchronizationReportsMeta, profile, newestFirst(heads));
              await store._storage.remove(UserStorageKeys.synchronizationReports, profile);
            }
          } catch (error) {
            store._error('Could not migrate legacy sync reports', error);
          }
          try {
            const heads = readHeads(await store._storage.get<unknown>(UserStorageKeys.synchronizationReportsMeta, profile));
            if (!current(profile)) return false;
            patchState(store, { syncReports: heads });
            return true;
          } catch (error) {
            store._error('Could not load sync reports.', error);
            return false;
          }
        });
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
