import { DestroyRef, Injector, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { AlertController } from '../../core/ionic/ionic';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DateService } from '../../core/clock/date.service';
import { DialogService } from '../../core/dialogs/dialog.service';
import type { User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { FilesStore } from '../catalogue/files.store';
import { DossierStore } from '../dossiers/dossier.store';
import { DocumentStorageService } from '../storage/document-storage.service';
import { DocumentsSelectionServiceRegistry } from './documents-selection.registry';
import { PAGE_UUID } from './documents-selection.service';

const ann: User = { id: 1, syncDevice: {} };
const key = (name: string) => `1_7_${name}`;

describe('the actions of a document page', () => {
  let host: FakeHost;
  let logger: RecordingLogger;
  beforeEach(() => {
    host = FakeHost.install();
    logger = new RecordingLogger();
  });
  afterEach(() => host.uninstall());

  async function setUp({ answer = 'confirm' as string | undefined, prompt = undefined as string | undefined } = {}) {
    const kv = new FakeKeyValueStore({
      currentUser: ann,
      customerProfile: { customerId: 7 },
      [key('remote-identity')]: { pages: [], options: { enableWorkFolders: true } },
      [key('files')]: [{ uuid: 'f1', parentUuid: 'alm', name: 'Plan.pdf', fileType: 'pdf', checksum: 'c1', onDemand: true }],
    });
    const dialogs = {
      confirmAlertWithTitle: vi.fn(async () => answer === 'confirm'),
      promptForText: vi.fn(async () => prompt),
    };
    const alert = { present: async () => undefined, onDidDismiss: async () => ({ role: answer }) };
    const storage = { removeFile: vi.fn(async () => true) };
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        provideFakeKeyValueStore(kv),
        provideTextsAsKeys(),
        provideRecordingLogger(logger),
        { provide: DateService, useValue: { localToday: signal(new Date(2024, 2, 5)), currentMinute: signal(0), currentHour: signal(12) } },
        { provide: DialogService, useValue: dialogs },
        { provide: AlertController, useValue: { create: async () => alert } },
        { provide: DocumentStorageService, useValue: storage },
      ],
    });
    const users = TestBed.inject(UserStore);
    const dossiers = TestBed.inject(DossierStore);
    const files = TestBed.inject(FilesStore);
    await vi.waitFor(() => expect([users.initialized(), dossiers.initialized(), files.loaded()]).toEqual([true, true, true]));
    const uid = await dossiers.addDossier('Mappe');
    const registry = TestBed.inject(DocumentsSelectionServiceRegistry);
    const page = registry.getOrCreate('dossiers');
    const folder = page.fileListEntries()[0];
    page.onEntrySelected(folder);
    const errors = () => logger.entries.filter((entry) => entry.level === 'error').map((entry) => `${entry.context}: ${entry.text}`);
    return { users, dossiers, files, registry, page, folder, uid, dialogs, storage, errors };
  }

  it.each([
    ['its own name', 'Mappe'],
    ['blanks', '   '],
    ['a cancelled prompt', undefined],
  ])('renaming a work folder to %s changes nothing', async (_name, prompt) => {
    const { dossiers, page, folder } = await setUp({ prompt });
    const edit = vi.spyOn(dossiers, 'editDossier');
    await page.promptAndRenameDossier(folder);
    expect([edit.mock.calls.length, page.translatedTitle()]).toEqual([0, 'Mappe']);
  });

  it('destroys the pages of a profile, with their subscriptions, once another profile is current', async () => {
    const create = vi.spyOn(Injector, 'create');
    const { users, registry } = await setUp();
    const page = registry.getOrCreate('favorites');
    const ended: string[] = [];
    create.mock.calls.forEach(([options], index) => {
      const page = (options as { providers: { provide?: unknown; useValue?: unknown }[] }).providers.find((p) => p.provide === PAGE_UUID);
      const injector = create.mock.results[index].value as Injector;
      if (page) injector.get(DestroyRef).onDestroy(() => ended.push(String(page.useValue)));
    });

    await users.setUser({ id: 2, syncDevice: {} });
    await users.setCustomerProfile({ customerId: 7 });
    TestBed.tick();

    expect(ended.sort()).toEqual(['dossiers', 'favorites']);
    expect(registry.getOrCreate('favorites')).not.toBe(page);
  });

  it('renames the work folder and the open folder with it', async () => {
    const { dossiers, page, folder, uid } = await setUp({ prompt: '  Neue Mappe ' });
    await page.promptAndRenameDossier(folder);
    expect([dossiers.dossiers().find((d) => d.uid === uid)?.name, page.translatedTitle()]).toEqual(['Neue Mappe', 'Neue Mappe']);
  });

  it('deletes a confirmed work folder and leaves it when it was open', async () => {
    const { dossiers, page, folder, dialogs } = await setUp();
    await page.confirmedDeleteDossier(folder);
    expect(dialogs.confirmAlertWithTitle).toHaveBeenCalledWith(
      'documentViewer.confirmDeletion',
      'documentViewer.deleteDossier',
      'documentViewer.delete',
      { name: 'Mappe' },
      'danger-button',
    );
    expect([dossiers.dossiers().length, page.stack().length]).toEqual([0, 0]);
  });

  it('logs a failing rename, deletion or removal and keeps the list as it was', async () => {
    const { dossiers, storage, page, folder, errors } = await setUp({ prompt: 'Anders' });
    vi.spyOn(dossiers, 'editDossier').mockRejectedValue(new Error('disk full'));
    vi.spyOn(dossiers, 'removeDossier').mockRejectedValue(new Error('disk full'));
    storage.removeFile.mockRejectedValue(new Error('busy'));
    await page.promptAndRenameDossier(folder);
    await page.confirmedDeleteDossier(folder);
    await page.confirmedDeleteLocalFile({ uuid: 'f1', parentUuid: 'alm', name: 'Plan.pdf', fileType: 'pdf', checksum: 'c1' });
    expect(errors()).toEqual([
      'DocumentsSelectionService: Error on rename dossier',
      'DocumentsSelectionService: Error on delete dossier',
      'DocumentsSelectionService: Error on delete file storage entry',
    ]);
    expect([page.translatedTitle(), page.stack().length]).toEqual(['Mappe', 1]);
  });

  it('removes a confirmed download for the whole user and shows it at once even during a run', async () => {
    const { files, storage, page } = await setUp();
    const shown = vi.spyOn(files, 'showChangedAvailability');
    await page.confirmedDeleteLocalFile({ uuid: 'f1', parentUuid: 'alm', name: 'Plan.pdf', fileType: 'pdf', checksum: 'c1' });
    expect(storage.removeFile).toHaveBeenCalledWith('c1', { userId: 1, customerId: 7 }, true);
    expect(shown).toHaveBeenCalledWith('c1');
  });

  it('keeps one service per page until another profile becomes current', async () => {
    const { users, registry, page } = await setUp();
    expect(registry.getOrCreate('dossiers')).toBe(page);
    await users.setUser({ id: 2, syncDevice: {} });
    TestBed.tick();
    expect(registry.getOrCreate('dossiers')).not.toBe(page);
  });
});
