import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { AlertController } from '../../core/ionic/ionic';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { ToastService } from '../../core/dialogs/toast.service';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import type { FileEntry } from '../catalogue/file-entry';
import { Dossier } from '../dossiers/dossier';
import { DossierStore } from '../dossiers/dossier.store';
import { DossierBookmarkService } from './dossier-bookmark.service';

const entry: FileEntry = { uuid: 'f1', parentUuid: 'a', name: 'Regeln.pdf', fileType: 'pdf', checksum: 'c' };

const folder = (uid: string, name: string, items: [string, number][] = []) =>
  new Dossier({
    uid,
    name,
    createdAt: new Date(0),
    dossierItems: items.map(([file, page], i) => ({ uid: `${uid}-item${i}`, fileStorageEntryUuid: file, pageIndex: page, addedAt: new Date(0) })),
  });

let folders: ReturnType<typeof signal<Dossier[]>>;
let calls: string[];
let alerts: Record<string, unknown>[];
/** What each alert, in turn, is dismissed with. */
let answers: { role: string; values?: unknown }[];
let logger: RecordingLogger;
let toasts: string[];

beforeEach(() => {
  folders = signal<Dossier[]>([]);
  calls = [];
  alerts = [];
  answers = [];
  logger = new RecordingLogger();
  toasts = [];
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      provideRecordingLogger(logger),
      { provide: ToastService, useValue: { showErrorMessage: async (header: string) => void toasts.push(header) } },
      {
        provide: DossierStore,
        useValue: {
          dossiers: folders,
          hasDossierItem: () => false,
          countDossierItem: () => 0,
          addDossier: vi.fn(async (name: string) => {
            calls.push(`addDossier ${name}`);
            folders.update((list) => [...list, folder('new', name)]);
            return 'new';
          }),
          addDossierItem: vi.fn(async (uid: string, file: string, page: number) => void calls.push(`add ${uid} ${file}@${page}`)),
          removeDossierItem: vi.fn(async (uid: string, item: string) => void calls.push(`remove ${uid} ${item}`)),
        },
      },
      {
        provide: AlertController,
        useValue: {
          create: vi.fn(async (options: Record<string, unknown>) => {
            alerts.push(options);
            const answer = answers.shift() ?? { role: 'cancel' };
            return { present: async () => undefined, onDidDismiss: async () => ({ role: answer.role, data: { values: answer.values } }) };
          }),
        },
      },
    ],
  });
});

const service = () => TestBed.inject(DossierBookmarkService);
const buttons = (alert: Record<string, unknown>) => (alert['buttons'] as { text: string; cssClass?: string }[]).map((b) => `${b.text}${b.cssClass ? ` .${b.cssClass}` : ''}`);
const boxes = (alert: Record<string, unknown>) => (alert['inputs'] as { label: string; checked: boolean }[]).map((i) => `${i.label}${i.checked ? ' ✓' : ''}`);

describe('DossierBookmarkService', () => {
  it('the bookmark button files once per tap; a failed write shows its text and is logged', async () => {
    folders.set([folder('a', 'Abfahrt')]);
    answers = [{ role: 'save', values: ['a'] }];
    const store = TestBed.inject(DossierStore) as unknown as { addDossierItem: ReturnType<typeof vi.fn> };
    store.addDossierItem.mockRejectedValueOnce(new Error('disk full'));

    const first = service().fileBookmark(entry, 2);
    await service().fileBookmark(entry, 2);
    await first;

    expect(alerts).toHaveLength(1);
    expect(toasts).toEqual(['documentViewer.dossiers.saveDossierItemFailed']);
    expect(logger.texts('error')).toEqual(['DossierBookmarkService: Action failed: documentViewer.dossiers.saveDossierItemFailed']);
  });

  it('lists the work folders by name, checks those holding the page and the pre-checked ones', async () => {
    folders.set([folder('z', 'Zugfolge', [['f1', 2]]), folder('b', 'Bremsen'), folder('a', 'Abfahrt'), folder('o', 'Other', [['f1', 3]])]);
    await service().onAddToDossierClick(entry, 2, ['a']);
    const [alert] = alerts;
    expect([alert['mode'], alert['cssClass'], alert['header']]).toEqual(['md', 'confirmation-alert', 'documentViewer.dossiers.saveDossierItemTitle']);
    expect(boxes(alert)).toEqual(['Abfahrt ✓', 'Bremsen', 'Other', 'Zugfolge ✓']);
    expect(buttons(alert)).toEqual([
      'documentViewer.dossiers.cancel',
      'documentViewer.dossiers.createNewDossier .create-button',
      'documentViewer.dossiers.save .confirm-button',
    ]);
  });

  it('without work folders offers only cancel and create, with the note that there are none', async () => {
    await service().onAddToDossierClick(entry, 0);
    expect(alerts[0]['message']).toBe('documentViewer.dossiers.noDossiersMessage');
    expect(alerts[0]['inputs']).toEqual([]);
    expect(buttons(alerts[0])).toEqual(['documentViewer.dossiers.cancel', 'documentViewer.dossiers.createNewDossier .create-button']);
  });

  it.each([
    { name: 'nothing checked removes the page everywhere', checked: [], calls: ['remove z z-item0', 'remove b b-item0'] },
    { name: 'a folder already holding it keeps its item', checked: ['z'], calls: ['remove b b-item0'] },
    { name: 'a newly checked folder gets an item', checked: ['z', 'b', 'a'], calls: ['add a f1@2'] },
  ])('saving: $name', async ({ checked, calls: expected }) => {
    folders.set([folder('z', 'Zugfolge', [['f1', 2]]), folder('b', 'Bremsen', [['f1', 2], ['f1', 5]]), folder('a', 'Abfahrt')]);
    answers = [{ role: 'save', values: checked }];
    await service().onAddToDossierClick(entry, 2);
    expect(calls).toEqual(expected);
  });

  it('creates a work folder and returns to the dialog with it and the earlier choices checked', async () => {
    folders.set([folder('a', 'Abfahrt'), folder('b', 'Bremsen')]);
    answers = [{ role: 'create', values: ['b'] }, { role: 'save', values: { name: 'Neu' } }, { role: 'cancel' }];
    await service().onAddToDossierClick(entry, 4);
    expect(calls).toEqual(['addDossier Neu']);
    expect(alerts[1]['inputs']).toEqual([{ name: 'name', type: 'text', placeholder: 'Name' }]);
    expect(boxes(alerts[2])).toEqual(['Abfahrt', 'Bremsen ✓', 'Neu ✓']);
  });

  it('creates nothing when the name dialog is cancelled', async () => {
    answers = [{ role: 'create', values: [] }, { role: 'cancel' }];
    await service().onAddToDossierClick(entry, 0);
    expect(calls).toEqual([]);
    expect(alerts).toHaveLength(2);
  });
});
