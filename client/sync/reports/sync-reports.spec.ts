import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { ModalController } from '../../core/ionic/ionic';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import type { FileEntry } from '../../documents/catalogue/file-entry';
import { FileViewerComponent } from '../../documents/viewers/file-viewer.component';
import type { ViewerSelection } from '../../documents/viewers/viewer-selection';
import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { writesOf } from '../../testing/profile-writes';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { PageHeaderComponent } from '../../ui-components/page-header/page-header.component';
import type { AlmanacSyncReport, SyncReport } from './sync-report';
import { SyncReportBuilder } from './sync-report-builder';
import { SyncReportListService, listEntryOf, syncReportListItems } from './sync-report-list.service';
import { SyncReportsPage } from './sync-reports.page';
import { SynchronizationReportStore } from './synchronization-report.store';

const ANN: User = { id: 1, syncDevice: {} };
const key = (name: string) => `1_7_${name}`;
const file = (uuid: string, checksum = `c-${uuid}`, extra: Partial<FileEntry> = {}): FileEntry => ({
  uuid,
  parentUuid: 'alm',
  name: `${uuid}.pdf`,
  fileType: 'pdf',
  checksum,
  path: '/',
  ...extra,
});

function report(date: string, sections: [string, FileEntry[], FileEntry[], FileEntry[]][]): SyncReport {
  const builder = new SyncReportBuilder(new Date(date));
  for (const [identifier, added, deleted, changed] of sections) builder.createAlmanacSyncReport(identifier.toUpperCase(), identifier, added, deleted, changed);
  return builder.getSyncReport();
}

const logger = new RecordingLogger();
afterEach(() => {
  logger.entries.length = 0;
  TestBed.resetTestingModule();
});

async function setUp(stored: Record<string, unknown> = {}, configure: () => void = () => undefined) {
  const kv = new FakeKeyValueStore({ currentUser: ANN, customerProfile: { customerId: 7 }, ...stored });
  TestBed.configureTestingModule({ providers: [provideFakeKeyValueStore(kv), provideTextsAsKeys(), provideRecordingLogger(logger), provideRouter([])] });
  configure();
  const users = TestBed.inject(UserStore);
  const store = TestBed.inject(SynchronizationReportStore);
  await vi.waitFor(() => expect(users.userProfile()?.userId).toBe(1));
  TestBed.tick();
  return { kv, store };
}

describe('SynchronizationReportStore', () => {
  it('keeps heads newest first by date, a later report of the same date after the earlier one, and sections apart', async () => {
    const { kv, store } = await setUp();
    const first = report('2024-03-05T10:00:00Z', [['a', [file('x')], [], []]]);
    const same = report('2024-03-05T10:00:00Z', [['b', [file('y')], [], []]]);
    const older = report('2024-01-01T08:00:00Z', [['c', [], [file('z')], []]]);
    const newer = report('2024-04-01T08:00:00Z', [['d', [], [], [file('w')]]]);
    for (const r of [first, same, older, newer]) await store.addSyncReport(r, writesOf(TestBed.inject(UserStore)));
    expect(store.syncReports().map((head) => head.id)).toEqual([newer.id, first.id, same.id, older.id]);
    expect(kv.entries.get(key('synchronizationReportsMeta'))).toEqual(store.syncReports());
    expect(kv.entries.get(key(`synchronizationReportDetails_${same.id}`))).toEqual(same.almanacSyncReports);
    expect(store.syncReports()[0]).toEqual({ id: newer.id, state: 'unread', synchronizationDate: '2024-04-01T08:00:00.000Z' });
  });

  it('stores no report without sections', async () => {
    const { kv, store } = await setUp();
    await store.addSyncReport(report('2024-03-05T10:00:00Z', [['a', [], [], []]]), writesOf(TestBed.inject(UserStore)));
    expect([store.syncReports(), kv.entries.has(key('synchronizationReportsMeta'))]).toEqual([[], false]);
    expect(logger.texts('info')).toContain('SynchronizationReportStore: Adding empty sync report skipped.');
  });

  it('converts legacy reports once into heads and sections under new ids, replacing the stored heads', async () => {
    const sections: AlmanacSyncReport[] = [
      { almanacName: 'A', almanacIdentifier: 'a', filesAdded: [{ file: file('x'), read: false }], filesDeleted: [], filesWithMetaDataChanges: [] },
    ];
    const { kv, store } = await setUp({
      [key('synchronizationReports')]: [
        { state: 'confirmed', synchronizationDate: new Date('2023-01-01T00:00:00Z'), confirmedAt: '2023-01-02T00:00:00Z', almanacSyncReports: sections },
        { state: 'unread', synchronizationDate: '2023-06-01T00:00:00Z', almanacSyncReports: [] },
      ],
      [key('synchronizationReportsMeta')]: [{ id: 'old', state: 'unread', synchronizationDate: '2020-01-01T00:00:00Z' }],
    });
    await vi.waitFor(() => expect(store.syncReports()).toHaveLength(2));
    const heads = store.syncReports();
    expect(heads.map(({ state, synchronizationDate, confirmedAt }) => [state, synchronizationDate, confirmedAt])).toEqual([
      ['unread', '2023-06-01T00:00:00.000Z', undefined],
      ['confirmed', '2023-01-01T00:00:00.000Z', '2023-01-02T00:00:00.000Z'],
    ]);
    expect(heads.every((head) => /^[0-9a-f-]{36}$/.test(head.id))).toBe(true);
    expect(kv.entries.has(key('synchronizationReports'))).toBe(false);
    expect(kv.entries.get(key(`synchronizationReportDetails_${heads[1].id}`))).toEqual(sections);
  });

  it('marks read by checksum in every section and list; confirming changes no row', async () => {
    const { store } = await setUp();
    const shared = 'c-same';
    const r = report('2024-03-05T10:00:00Z', [
      ['a', [file('x', shared)], [file('y')], []],
      ['b', [], [], [file('z', shared)]],
    ]);
    await store.addSyncReport(r, writesOf(TestBed.inject(UserStore)));
    const [head] = store.syncReports();
    await store.setActiveSyncReport(head);
    await store.markReportFileAsRead(file('anything', shared));
    const reads = () => store.selectedSyncReportDetail()?.flatMap((s) => [...s.filesAdded, ...s.filesDeleted, ...s.filesWithMetaDataChanges].map((e) => [e.file.uuid, e.read]));
    expect(reads()).toEqual([['x', true], ['y', false], ['z', true]]);
    await store.markAsRead(head);
    expect(store.syncReports()[0]).toMatchObject({ state: 'confirmed', confirmedAt: expect.any(String) });
    expect(reads()).toEqual([['x', true], ['y', false], ['z', true]]);
    // The cache survives choosing another report and back.
    await store.setActiveSyncReport(undefined);
    await store.setActiveSyncReport(store.syncReports()[0]);
    expect(reads()).toEqual([['x', true], ['y', false], ['z', true]]);
  });

  it('logs a failed write and keeps the shown list', async () => {
    const { kv, store } = await setUp();
    kv.failingKeys.set(key('synchronizationReportsMeta'), new Error('quota'));
    await store.addSyncReport(report('2024-03-05T10:00:00Z', [['a', [file('x')], [], []]]), writesOf(TestBed.inject(UserStore)));
    expect(store.syncReports()).toEqual([]);
    expect(logger.texts('error')).toContain('SynchronizationReportStore: Could not add sync report.');
  });
});

describe('the rows of a report', () => {
  it('lists each section with its unread count, then its added, deleted and changed documents', () => {
    const sections: AlmanacSyncReport[] = [
      {
        almanacName: 'Benutzerpostfach',
        almanacIdentifier: 'a',
        filesAdded: [{ file: file('x', 'c', { validFrom: '2024-01-01', validTo: '2025-01-01' }), read: true }],
        filesDeleted: [{ file: file('y'), read: false }],
        filesWithMetaDataChanges: [{ file: file('z'), read: false }],
      },
    ];
    const rows = syncReportListItems(sections, (k) => `t:${k.split('.').at(-1)}`);
    expect(rows.map((row) => [row.uid, row.parentIdentifier, row.iconName, row.changeCount, row.fileListItem?.changeType, row.fileListItem?.changeTypeLabel, row.fileListItem?.typeColor])).toEqual([
      ['a', 'root', 'folder', 2, undefined, undefined, undefined],
      ['x', 'a', 'document', 0, 'added', 't:added', 'success'],
      ['y', 'a', 'document', 0, 'deleted', 't:deleted', 'danger'],
      ['z', 'a', 'document', 0, 'metadataChanged', 't:metadataChanged', 'warning'],
    ]);
    expect(listEntryOf(rows[0])).toMatchObject({ uuid: 'a', name: 'Benutzerpostfach', fileType: 'dir' });
    const document = listEntryOf(rows[1]);
    expect(document).toMatchObject({ uuid: 'x', syncReport: rows[1] });
    expect(document).not.toHaveProperty('validFrom');
    expect(document).not.toHaveProperty('validTo');
  });
});

@Component({ selector: 'tamorlink-ui-components-file-viewer', template: '', changeDetection: ChangeDetectionStrategy.OnPush })
class ViewerStub {
  readonly selectedFileEntry = input<ViewerSelection | undefined>();
  readonly viewerId = input<string>();
  readonly identifier = input<string>();
}

@Component({ selector: 'tamorlink-ui-components-page-header', template: '', changeDetection: ChangeDetectionStrategy.OnPush })
class HeaderStub {}

describe('the reports page', () => {
  // The document list watches its width, which the test's page has none of, and its rows' stores reach the host.
  let host: FakeHost;
  beforeEach(() => {
    host = FakeHost.install();
    vi.stubGlobal(
      'ResizeObserver',
      class {
        observe(): void {}
        unobserve(): void {}
        disconnect(): void {}
      },
    );
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    host.uninstall();
  });

  async function page() {
    const dismissed = { role: 'confirm' };
    const modals = { create: vi.fn(async () => ({ present: async () => undefined, onDidDismiss: async () => dismissed })) };
    const context = await setUp({}, () => {
      TestBed.overrideProvider(ModalController, { useValue: modals });
      TestBed.overrideComponent(SyncReportsPage, { remove: { imports: [FileViewerComponent, PageHeaderComponent] }, add: { imports: [ViewerStub, HeaderStub] } });
    });
    const added = file('x', 'c-x');
    const deleted = file('y');
    await context.store.addSyncReport(report('2024-03-05T10:00:00Z', [['a', [added], [deleted], []]]), writesOf(TestBed.inject(UserStore)));
    await context.store.addSyncReport(report('2024-03-06T10:00:00Z', [['b', [file('q')], [], []]]), writesOf(TestBed.inject(UserStore)));
    const fixture = TestBed.createComponent(SyncReportsPage);
    const component = fixture.componentInstance;
    const list = fixture.debugElement.injector.get(SyncReportListService);
    const router = TestBed.inject(Router);
    const navigate = vi.spyOn(router, 'navigateByUrl').mockResolvedValue(true);
    fixture.detectChanges();
    return { ...context, fixture, component, list, navigate, modals, dismissed, added };
  }

  it('opens a section, shows and marks a document, ignores a deleted one, and goes back', async () => {
    const { fixture, component, list, store, navigate, added } = await page();
    const older = store.syncReports()[1];
    component.choose(older);
    await vi.waitFor(() => expect(list.listEntries().map((e) => e.uuid)).toEqual(['a']));
    component.select({ action: 'select', entry: list.listEntries()[0] });
    expect(list.listEntries().map((e) => e.uuid)).toEqual(['x', 'y']);
    expect(list.currentSection()?.name).toBe('A');

    const [entryX, entryY] = list.listEntries();
    component.select({ action: 'select', entry: entryY });
    fixture.detectChanges();
    expect(fixture.debugElement.query((el) => el.componentInstance instanceof ViewerStub).componentInstance.selectedFileEntry()).toBeUndefined();
    component.select({ action: 'select', entry: entryX });
    fixture.detectChanges();
    expect(fixture.debugElement.query((el) => el.componentInstance instanceof ViewerStub).componentInstance.selectedFileEntry()).toEqual({ fileStorageEntry: added });
    await vi.waitFor(() => expect(store.selectedSyncReportDetail()?.[0].filesAdded[0].read).toBe(true));

    component.back();
    expect(list.level()).toBe('root');
    expect(navigate).not.toHaveBeenCalled();
    component.back();
    expect(navigate).toHaveBeenCalledWith('/settings', { replaceUrl: true });

    // Another report starts at the top level; leaving the page chooses none.
    component.select({ action: 'select', entry: list.listEntries()[0] });
    component.choose(store.syncReports()[0]);
    TestBed.tick();
    await vi.waitFor(() => expect(list.listEntries().map((e) => e.uuid)).toEqual(['b']));
    fixture.destroy();
    await vi.waitFor(() => expect(store.selectedSyncReport()).toBeUndefined());
  });

  it('marks the chosen report read only when the dialog confirms', async () => {
    const { component, store, modals, dismissed } = await page();
    component.choose(store.syncReports()[0]);
    dismissed.role = 'cancel';
    await component.confirmRead();
    expect(store.syncReports()[0].state).toBe('unread');
    dismissed.role = 'confirm';
    await component.confirmRead();
    expect(store.syncReports()[0].state).toBe('confirmed');
    expect(modals.create).toHaveBeenCalledWith(expect.objectContaining({ id: 'sync-report-modal', componentProps: { report: expect.objectContaining({ id: store.syncReports()[0].id }) } }));
  });
});
