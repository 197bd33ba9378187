import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { AlertController, ModalController } from '../../core/ionic/ionic';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import type { UserProfile } from '../../core/user/user-profile';
import { UserStore } from '../../core/user/user.store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { FileViewerId } from '../../ui-components/file-viewer-id';
import { SignaturePopupService } from '../../ui-components/signature/signature-popup.service';
import type { FileEntry } from '../catalogue/file-entry';
import type { ConfirmationRequest } from '../confirmations/confirmation-request';
import { ConfirmationsStore } from '../confirmations/confirmations.store';
import { splitIcon } from './documents-page-header.component';
import { DocumentsViewerService } from './documents-viewer.service';
import { type SplitState, horizontalEnabled, splitSizeKey, toggleHorizontal, toggleVertical, verticalEnabled } from './split-state';

const P = FileViewerId.primaryFileViewer;
const S = FileViewerId.secondaryFileViewer;
const state = (horizontal: boolean, vertical: boolean, verticalAllowed: boolean, active = P): SplitState => ({ horizontal, vertical, verticalAllowed, active });
const shown = (s: SplitState) => `${horizontalEnabled(s) ? 'stacked' : verticalEnabled(s) ? 'side by side' : 'single'} ${s.active === P ? 'P' : 'S'}`;

describe('split switches', () => {
  it.each([
    // [before, toggle, after]
    [state(false, false, true), 'vertical', 'side by side S'],
    [state(false, false, true), 'horizontal', 'stacked S'],
    [state(false, false, false), 'horizontal', 'stacked S'],
    [state(false, false, false), 'vertical', 'stacked S'],
    [state(false, true, true, S), 'vertical', 'single P'],
    [state(false, true, true, P), 'vertical', 'single P'],
    [state(false, true, true, S), 'horizontal', 'stacked S'],
    [state(false, true, true, P), 'horizontal', 'stacked P'],
    [state(true, false, true, S), 'vertical', 'side by side S'],
    [state(true, false, true, S), 'horizontal', 'single P'],
    [state(true, false, false, P), 'horizontal', 'single P'],
    // Side by side wanted in portrait shows stacked; the horizontal button closes it.
    [state(false, true, false, S), 'horizontal', 'single P'],
  ] as const)('%o, toggle %s: %s', (before, toggle, after) => {
    const next = toggle === 'vertical' ? toggleVertical(before) : toggleHorizontal(before);
    expect(shown(next)).toBe(after);
  });

  it('falls back to stacked viewers when side by side is no longer allowed', () => {
    const sideBySide = state(false, true, true, S);
    expect(shown({ ...sideBySide, verticalAllowed: false })).toBe('stacked S');
    expect(shown(sideBySide)).toBe('side by side S');
  });

  it.each([
    ['outer', 'horizontal', 'firstSplitAreaSize'],
    ['outer', 'vertical', 'verticalFirstSplitAreaSize'],
    ['inner', 'horizontal', 'secondSplitAreaSize'],
    ['inner', 'vertical', 'verticalSecondSplitAreaSize'],
  ] as const)('the %s splitter with the outer direction %s stores %s', (role, direction, key) => {
    expect(splitSizeKey(role, direction)).toBe(key);
  });

  it.each([
    ['vertical', false, false, '/assets/k3v3-icons/splitscreen-vertical-outline.svg'],
    ['vertical', false, true, '/assets/k3v3-icons/splitscreen-vertical.svg'],
    ['horizontal', true, false, '/assets/k3v3-icons/splitscreen-triple-horizontal-outline.svg'],
    ['horizontal', true, true, '/assets/k3v3-icons/splitscreen-triple-horizontal.svg'],
  ] as const)('the %s icon, order running %s, enabled %s', (direction, order, enabled, icon) => {
    expect(splitIcon(direction, order, enabled)).toBe(icon);
  });
});

const file = (uuid: string, fileType = 'pdf'): FileEntry => ({ uuid, parentUuid: 'a', name: uuid, fileType, checksum: `c-${uuid}` });
const request = (requestId: number, uuid: string, extra: Partial<ConfirmationRequest> = {}): ConfirmationRequest => ({
  requestId,
  uuid,
  name: `${uuid}.pdf`,
  path: '/',
  checksum: 'same',
  confirmationQuestion: 'Gelesen?',
  buttonText: 'Gelesen',
  signatureRequired: false,
  ...extra,
});

let profile: ReturnType<typeof signal<UserProfile | null>>;
let events: string[];
let answers: { signature?: string | null; alertRole?: string; modalData?: unknown };
let store: {
  open: Map<string, ConfirmationRequest>;
  confirmResult: boolean;
  identical: ConfirmationRequest[];
};
let release: (() => void) | undefined;

beforeEach(() => {
  profile = signal<UserProfile | null>({ userId: 1, customerId: 7 });
  events = [];
  answers = {};
  store = { open: new Map(), confirmResult: true, identical: [] };
  release = undefined;
  const overlay = (kind: string, result: () => { data?: unknown; role?: string }) => ({
    create: vi.fn(async (options: Record<string, unknown>) => ({
      present: async () => void events.push(`${kind} ${String(options['cssClass'])}${options['header'] ? ` "${String(options['header'])}"` : ''}`),
      onDidDismiss: async () => {
        if (kind === 'alert' && answers.alertRole === 'hold') await new Promise<void>((resolve) => (release = resolve));
        return result();
      },
    })),
  });
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      provideRecordingLogger(new RecordingLogger()),
      { provide: UserStore, useValue: { userProfile: profile } },
      {
        provide: ConfirmationsStore,
        useValue: {
          getOpenConfirmation: (id: number, uuid: string) => store.open.get(`${id}/${uuid}`),
          confirm: vi.fn(async (r: ConfirmationRequest, signature?: string) => {
            events.push(`confirm ${r.requestId}${signature ? ` with ${signature.slice(0, 14)}` : ''}`);
            return store.confirmResult;
          }),
          findIdenticalUnconfirmed: () => store.identical,
          confirmIdentical: vi.fn(async (r: ConfirmationRequest, list: ConfirmationRequest[]) => {
            events.push(`identical ${r.requestId}: ${list.map((x) => x.requestId).join(',')}`);
          }),
        },
      },
      {
        provide: SignaturePopupService,
        useValue: {
          openSignaturePopup: vi.fn(async (texts: { popupTitle: string; popupDescription: string }) => {
            events.push(`signature "${texts.popupTitle}" "${texts.popupDescription}"`);
            return answers.signature;
          }),
        },
      },
      { provide: AlertController, useValue: overlay('alert', () => ({ role: answers.alertRole })) },
      { provide: ModalController, useValue: overlay('modal', () => ({ data: answers.modalData, role: answers.modalData ? undefined : 'cancel' })) },
    ],
  });
});

describe('DocumentsViewerService', () => {
  it('hands selections to the active viewer; a split makes the second viewer take the next one', () => {
    const viewer = TestBed.inject(DocumentsViewerService);
    viewer.onEntrySelected(file('a'), 3);
    viewer.onEntrySelected({ ...file('folder'), fileType: 'dir' });
    expect(viewer.primaryFileEntry()).toEqual({ fileStorageEntry: file('a'), pageIndex: 3 });

    viewer.toggleVerticalSideBySideView();
    viewer.onEntrySelected(file('b'));
    expect([viewer.primaryFileEntry()?.fileStorageEntry.uuid, viewer.secondaryFileEntry()?.fileStorageEntry.uuid]).toEqual(['a', 'b']);
    expect(viewer.activeEntries().map((e) => e.fileStorageEntry.uuid)).toEqual(['a', 'b']);

    viewer.toggleVerticalSideBySideView();
    expect(viewer.activeFileViewer()).toBe(P);
    expect(viewer.activeEntries().map((e) => e.fileStorageEntry.uuid)).toEqual(['a']);
  });

  it('moves only a viewer that shows something to a new page', () => {
    const viewer = TestBed.inject(DocumentsViewerService);
    viewer.setPageIndex(P, 2);
    expect(viewer.primaryFileEntry()).toBeUndefined();
    viewer.onEntrySelected(file('a'));
    viewer.setPageIndex(P, 2);
    viewer.setPageIndex(S, 4);
    expect(viewer.primaryFileEntry()).toEqual({ fileStorageEntry: file('a'), pageIndex: 2 });
    expect(viewer.secondaryFileEntry()).toBeUndefined();
  });

  it('marks the body while full screen is on and starts afresh for another user', () => {
    const viewer = TestBed.inject(DocumentsViewerService);
    viewer.toggleFullScreen();
    viewer.toggleToolbar();
    viewer.onEntrySelected(file('a'));
    TestBed.tick();
    expect(document.body.classList.contains('fullscreen')).toBe(true);

    profile.set({ userId: 1, customerId: 7 });
    TestBed.tick();
    expect(viewer.primaryFileEntry()).toBeDefined();

    profile.set({ userId: 2, customerId: 7 });
    TestBed.tick();
    expect([viewer.primaryFileEntry(), viewer.fullScreenEnabled(), viewer.showToolbar()]).toEqual([undefined, false, true]);
    expect(document.body.classList.contains('fullscreen')).toBe(false);
  });
});

describe('confirmation flow', () => {
  const PNG = 'data:image/png;base64,iVBORw0KGgo=';
  it.each([
    { name: 'no longer open', open: false, extra: {}, answer: {}, events: [] },
    {
      name: 'confirmed in the alert',
      open: true,
      extra: {},
      answer: { alertRole: 'confirm' },
      events: ['alert confirmation-alert "r.pdf"', 'confirm 1'],
    },
    { name: 'cancelled in the alert', open: true, extra: {}, answer: { alertRole: 'cancel' }, events: ['alert confirmation-alert "r.pdf"'] },
    {
      name: 'signed',
      open: true,
      extra: { signatureRequired: true },
      answer: { signature: PNG },
      events: ['signature "r.pdf" "Gelesen?"', 'confirm 1 with data:image/png'],
    },
    { name: 'sent unsigned', open: true, extra: { signatureRequired: true }, answer: { signature: null }, events: ['signature "r.pdf" "Gelesen?"'] },
    { name: 'dismissed unsigned', open: true, extra: { signatureRequired: true }, answer: {}, events: ['signature "r.pdf" "Gelesen?"'] },
  ])('a request $name', async ({ open, extra, answer, events: expected }) => {
    const held = request(1, 'r', extra);
    if (open) store.open.set('1/r', held);
    answers = answer;
    await TestBed.inject(DocumentsViewerService).confirmRequest(held);
    expect(events).toEqual(expected);
  });

  it.each([
    { name: '"Confirm as well" confirms them', data: 'confirm', last: 'identical 1: 2,3' },
    { name: 'Cancel leaves them open', data: undefined, last: 'modal confirm-identical-modal' },
    { name: 'any other data leaves them open', data: 'yes', last: 'modal confirm-identical-modal' },
  ])('offers identical open requests: $name', async ({ data, last }) => {
    store.open.set('1/r', request(1, 'r'));
    store.identical = [request(2, 'x'), request(3, 'y')];
    answers = { alertRole: 'confirm', modalData: data };
    await TestBed.inject(DocumentsViewerService).confirmRequest(request(1, 'r'));
    expect(events.at(-1)).toBe(last);
  });

  it('offers nothing more when the store refuses the confirmation', async () => {
    store.open.set('1/r', request(1, 'r'));
    store.identical = [request(2, 'x')];
    store.confirmResult = false;
    answers = { alertRole: 'confirm' };
    await TestBed.inject(DocumentsViewerService).confirmRequest(request(1, 'r'));
    expect(events).toEqual(['alert confirmation-alert "r.pdf"', 'confirm 1']);
  });

  it('runs one flow at a time: a press while the alert is open does nothing', async () => {
    store.open.set('1/r', request(1, 'r'));
    answers = { alertRole: 'hold' };
    const viewer = TestBed.inject(DocumentsViewerService);
    const first = viewer.confirmRequest(request(1, 'r'));
    await vi.waitFor(() => expect(release).toBeDefined());
    await viewer.confirmRequest(request(1, 'r'));
    answers.alertRole = 'confirm';
    release?.();
    await first;
    expect(events).toEqual(['alert confirmation-alert "r.pdf"', 'confirm 1']);
  });
});
