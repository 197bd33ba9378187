import { InjectionToken, computed, inject, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { TranslocoService } from '@jsverse/transloco';
import { signalStore, withComputed, withProps } from '@ngrx/signals';

import { DateService } from '../../core/clock/date.service';
import { ConfirmationsStore } from '../../documents/confirmations/confirmations.store';
import { FilesStore } from '../../documents/catalogue/files.store';
import { dailyLaFolderStatus } from '../../documents/daily-la/daily-la-validity';
import { IdentityPagesStore } from '../../identity/identity-pages.store';
import { predefinedPages } from '../../identity/predefined-pages';
import type { MenuItemGroup } from './menu-item';
import { countOpenConfirmations, dailyLaInDanger, menuItemGroups } from './menu-model';

/** How a daily La folder is rated at a time; replaceable so that tests can set the rating. */
export const DAILY_LA_FOLDER_STATUS = new InjectionToken<typeof dailyLaFolderStatus>('DAILY_LA_FOLDER_STATUS', {
  providedIn: 'root',
  factory: () => dailyLaFolderStatus,
});

/** The side menu's groups and entries, built from the current user's pages, with their badges. */
export const MenuItemStore = signalStore(
  { providedIn: 'root' },
  withProps(() => {
    const texts = inject(TranslocoService);
    return {
      _pagesStore: inject(IdentityPagesStore),
      _filesStore: inject(FilesStore),
      _confirmationsStore: inject(ConfirmationsStore),
      _dates: inject(DateService),
      _folderStatus: inject(DAILY_LA_FOLDER_STATUS),
      _lang: toSignal(texts.langChanges$, { initialValue: texts.getDefaultLang() }),
    };
  }),
  withComputed(({ _pagesStore, _filesStore, _confirmationsStore, _dates, _folderStatus }) => ({
    _openConfirmations: computed(() =>
      countOpenConfirmations(_confirmationsStore.confirmationsByFileUuid(), _filesStore.filesMap()),
    ),
    // Evaluated on the hour and when the entries change, not on every tick.
    _dailyLaInDanger: computed(() => {
      _dates.currentHour();
      const identifier = _pagesStore.dailyLaAlmanacIdentifier();
      const files = _filesStore.dailyLaFiles();
      return dailyLaInDanger(identifier, files, untracked(_dates.currentDate), _folderStatus);
    }),
  })),
  withComputed(({ _pagesStore, _lang, _openConfirmations, _dailyLaInDanger }) => ({
    menuItemGroups: computed<MenuItemGroup[]>(() =>
      menuItemGroups(_pagesStore.pages(), _lang(), {
        confirmationsPageUid: predefinedPages.confirmations.pageUid,
        openConfirmations: _openConfirmations(),
        dailyLaPageUid: predefinedPages.dailyLa.pageUid,
        dailyLaInDanger: _dailyLaInDanger(),
      }),
    ),
  })),
);
