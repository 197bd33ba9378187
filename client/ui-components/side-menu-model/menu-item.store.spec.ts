import { computed, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { TranslocoService } from '@jsverse/transloco';
import { describe, expect, it } from 'vitest';

import { DateService } from '../../core/clock/date.service';
import { ConfirmationsStore } from '../../documents/confirmations/confirmations.store';
import type { FileEntry } from '../../documents/catalogue/file-entry';
import { FilesStore } from '../../documents/catalogue/files.store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { IdentityPagesStore } from '../../identity/identity-pages.store';
import { MenuBadgeState, type Page, predefinedPages } from '../../identity/predefined-pages';
import { DAILY_LA_FOLDER_STATUS, MenuItemStore } from './menu-item.store';

const file = (uuid: string, parentUuid: string, fileType = 'pdf'): FileEntry => ({ uuid, parentUuid, fileType, name: uuid });

function setUp(pages: Page[] = [predefinedPages.confirmations, predefinedPages.dailyLa]) {
  const identity = { pages: signal<readonly Page[]>(pages), dailyLaAlmanacIdentifier: signal<string | undefined>('la') };
  const files = {
    filesMap: signal<ReadonlyMap<string, FileEntry>>(new Map()),
    dailyLaFiles: signal<readonly FileEntry[]>([file('region', 'la', 'dir'), file('la-1', 'region')]),
  };
  const confirmations = { confirmationsByFileUuid: signal(new Map<string, { uuid: string; confirmationTimestamp?: string }>()) };
  const currentDate = signal(new Date(2024, 4, 6, 13, 10));
  const dates = { currentDate, currentHour: computed(() => currentDate().getHours()) };
  // The folder is rated "danger" from 13:30 on.
  const dangerFrom = new Date(2024, 4, 6, 13, 30);
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      { provide: IdentityPagesStore, useValue: identity },
      { provide: FilesStore, useValue: files },
      { provide: ConfirmationsStore, useValue: confirmations },
      { provide: DateService, useValue: dates },
      { provide: DAILY_LA_FOLDER_STATUS, useValue: (_: unknown, now: Date) => ({ status: now >= dangerFrom ? 'danger' : 'success' }) },
    ],
  });
  const store = TestBed.inject(MenuItemStore);
  const badges = () =>
    store
      .menuItemGroups()
      .flatMap((group) => group.items)
      .map((item) => [item.url, item.newItems, item.state]);
  return { store, identity, files, confirmations, currentDate, badges };
}

describe('MenuItemStore', () => {
  it('counts open confirmations for files on the device, and follows both inputs', () => {
    const { files, confirmations, badges } = setUp([predefinedPages.confirmations]);
    confirmations.confirmationsByFileUuid.set(new Map([['a', { uuid: 'a' }], ['b', { uuid: 'b' }], ['c', { uuid: 'c', confirmationTimestamp: '2024-03-05T14:07:09+01:00' }]]));
    const seen = [badges()];

    files.filesMap.set(new Map([['a', file('a', 'x')], ['c', file('c', 'x')]]));
    seen.push(badges());
    files.filesMap.set(new Map([['a', file('a', 'x')], ['b', file('b', 'x')]]));
    seen.push(badges());

    const url = predefinedPages.confirmations.config.url;
    expect(seen).toEqual([[[url, undefined, undefined]], [[url, 1, MenuBadgeState.RED]], [[url, 2, MenuBadgeState.RED]]]);
  });

  it('shows the daily La warning by the next full hour after a folder turned to danger', () => {
    const { currentDate, badges } = setUp([predefinedPages.dailyLa]);
    const state = () => badges()[0][2];
    const seen = [state()];

    currentDate.set(new Date(2024, 4, 6, 13, 45));
    seen.push(state());
    currentDate.set(new Date(2024, 4, 6, 14, 0, 0));
    seen.push(state());

    expect(seen).toEqual([undefined, undefined, MenuBadgeState.WARNING]);
  });

  it('rates the daily La folders again when the entries change', () => {
    const { currentDate, files, identity, badges } = setUp([predefinedPages.dailyLa]);
    currentDate.set(new Date(2024, 4, 6, 13, 45));
    const state = () => badges()[0][2];

    files.dailyLaFiles.set([file('region-2', 'la', 'dir')]);
    const afterChange = state();
    identity.dailyLaAlmanacIdentifier.set(undefined);

    expect([afterChange, state()]).toEqual([MenuBadgeState.WARNING, undefined]);
  });

  it('titles the entries in the active language', () => {
    const { store, identity } = setUp([predefinedPages.favorites]);
    const titles = () => store.menuItemGroups().flatMap((group) => group.items.map((item) => item.title));
    const seen = [titles()];

    TestBed.inject(TranslocoService).setActiveLang('de');
    seen.push(titles());
    identity.pages.set([]);

    expect([...seen, store.menuItemGroups()]).toEqual([['Favorites'], ['Favoriten'], []]);
  });
});
