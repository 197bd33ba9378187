import { signal } from '@angular/core';
import { type ComponentFixture, TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { FeaturesService } from '../../identity/features.service';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { FileViewerId } from '../../ui-components/file-viewer-id';
import type { FileEntry } from '../catalogue/file-entry';
import { FilesStore } from '../catalogue/files.store';
import type { ConfirmationRequest } from '../confirmations/confirmation-request';
import { ConfirmationsStore } from '../confirmations/confirmations.store';
import { FavoritesStore } from '../favorites/favorites.store';
import { FileStorageService } from '../files/file-storage.service';
import { DocumentDownloadService } from '../storage/document-download.service';
import { DocumentStorageService } from '../storage/document-storage.service';
import { DossierBookmarkService } from './dossier-bookmark.service';
import { FileViewerComponent } from './file-viewer.component';
import { FileViewerService } from './file-viewer.service';
import { PDF_KIT } from './pdf-kit/pdf-kit';
import { ShareService } from './share.service';
import { ViewerType, safeWebsiteUrl, viewerTypeOf } from './viewer-selection';
import { FileBreadcrumbService } from '../breadcrumb/file-breadcrumb.service';

const entry = (uuid: string, fileType: string, extra: Partial<FileEntry> = {}): FileEntry => ({
  uuid,
  parentUuid: 'almanac',
  name: `${uuid}.${fileType}`,
  fileType,
  checksum: `sum-${uuid}`,
  ...extra,
});

const request = (uuid: string, confirmed = false): ConfirmationRequest => ({
  requestId: 7,
  uuid,
  name: `${uuid}.pdf`,
  path: '/',
  checksum: `sum-${uuid}`,
  confirmationQuestion: 'Gelesen?',
  buttonText: 'Gelesen',
  signatureRequired: false,
  ...(confirmed ? { confirmationTimestamp: '2026-12-16T09:00:00+01:00' } : {}),
});

describe('viewerTypeOf', () => {
  it.each([
    ['pdf', ViewerType.PDF],
    ['docx', ViewerType.PDF],
    ['pptx', ViewerType.PDF],
    ['png', ViewerType.IMAGE],
    ['jpeg', ViewerType.IMAGE],
    ['bmp', ViewerType.IMAGE],
    ['txt', ViewerType.TEXT],
    ['htm', ViewerType.HTML],
    ['html', ViewerType.HTML],
    ['website', ViewerType.WEBSITE],
    ['PDF', ViewerType.UNKNOWN],
    ['zip', ViewerType.UNKNOWN],
    ['', ViewerType.UNKNOWN],
  ])('"%s" is viewer %s', (fileType, expected) => {
    expect(viewerTypeOf({ fileStorageEntry: entry('a', fileType) })).toBe(expected);
  });

  it('is UNKNOWN without a selection', () => {
    expect(viewerTypeOf(undefined)).toBe(ViewerType.UNKNOWN);
  });
});

describe('safeWebsiteUrl', () => {
  it.each([
    ['https://example.test/a', 'https://example.test/a'],
    ['http://example.test/', 'http://example.test/'],
    ['javascript:alert(1)', undefined],
    ['tamorlink://localhost/index.html', undefined],
    ['data:text/html,<b>x</b>', undefined],
    ['not a url', undefined],
    [undefined, undefined],
  ])('%s gives %s', (url, expected) => {
    expect(safeWebsiteUrl(url)).toBe(expected);
  });
});

let world: {
  files: ReturnType<typeof signal<FileEntry[]>>;
  confirmations: ReturnType<typeof signal<Map<string, ConfirmationRequest>>>;
  canShare: ReturnType<typeof signal<boolean>>;
  downloading: ReturnType<typeof signal<boolean>>;
  downloadFile: ReturnType<typeof vi.fn>;
  shareFile: ReturnType<typeof vi.fn>;
  showChangedAvailability: ReturnType<typeof vi.fn>;
};

beforeEach(() => {
  // The breadcrumb above the viewer follows its width.
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  world = {
    files: signal([]),
    confirmations: signal(new Map()),
    canShare: signal(true),
    downloading: signal(false),
    downloadFile: vi.fn(async () => true),
    shareFile: vi.fn(async () => true),
    showChangedAvailability: vi.fn(),
  };
  const filesMap = () => new Map(world.files().map((file) => [file.uuid, file]));
  TestBed.configureTestingModule({
    providers: [
      provideIonicAngular({ mode: 'md', animated: false }),
      provideTextsAsKeys(),
      provideRecordingLogger(new RecordingLogger()),
      { provide: FilesStore, useValue: { files: world.files, filesMap, showChangedAvailability: world.showChangedAvailability } },
      { provide: ConfirmationsStore, useValue: { confirmationsByFileUuid: world.confirmations } },
      { provide: ShareService, useValue: { canShare: world.canShare, shareFile: world.shareFile } },
      { provide: DocumentDownloadService, useValue: { isDownloading: world.downloading, downloadFile: world.downloadFile } },
      {
        provide: FileViewerService,
        useValue: {
          supportsFileType: (types: readonly string[], e?: FileEntry) => !!e && types.includes(e.fileType),
          fileExists: async () => false,
          getFileUrl: async (e: FileEntry) => `asset://localhost/${e.checksum}`,
        },
      },
      { provide: FileStorageService, useValue: { readFile: async () => '<p id="probe">hello</p>' } },
      { provide: DocumentStorageService, useValue: { generateFilePathFromChecksum: (c: string) => `data/${c}` } },
      { provide: PDF_KIT, useValue: () => new Promise(() => undefined) },
      { provide: FeaturesService, useValue: { hasDossiers: signal(false) } },
      { provide: FileBreadcrumbService, useValue: { getBreadcrumb: () => [], getCompletePath: () => '' } },
      { provide: FavoritesStore, useValue: { favorites: signal([]), isFavorite: () => false, toggleFavorite: async () => undefined } },
      { provide: DossierBookmarkService, useValue: { countDossierItem: () => 0 } },
    ],
  });
});

async function settle(fixture: ComponentFixture<unknown>): Promise<void> {
  for (let i = 0; i < 3; i++) {
    await fixture.whenStable();
    for (let j = 0; j < 10; j++) await Promise.resolve();
  }
}

async function render(file: FileEntry | undefined) {
  const fixture = TestBed.createComponent(FileViewerComponent);
  fixture.componentRef.setInput('viewerId', FileViewerId.secondaryFileViewer);
  fixture.componentRef.setInput('identifier', 'secondary-file-viewer');
  fixture.componentRef.setInput('selectedFileEntry', file ? { fileStorageEntry: file } : undefined);
  const events: string[] = [];
  fixture.componentInstance.activated.subscribe((id) => events.push(`activated ${id}`));
  fixture.componentInstance.confirmRequest.subscribe((r) => events.push(`confirm ${r.requestId}`));
  await settle(fixture);
  const element = fixture.nativeElement as HTMLElement;
  const has = (selector: string) => element.querySelector(selector) !== null;
  return { fixture, element, has, events };
}

const shown = (has: (selector: string) => boolean) =>
  [
    ['tamorlink-ui-components-nutrient-pdf-viewer', 'pdf'],
    ['tamorlink-ui-components-image-viewer', 'image'],
    ['tamorlink-ui-components-text-viewer', 'text'],
    ['tamorlink-ui-components-html-viewer', 'html'],
    ['tamorlink-ui-components-website-viewer', 'website'],
    ['tamorlink-ui-components-download-document', 'download'],
    ['.file-viewer-info', 'info'],
  ]
    .filter(([selector]) => has(selector))
    .map(([, name]) => name);

describe('FileViewerComponent', () => {
  it('asks for a selection when there is none', async () => {
    const { has, element } = await render(undefined);
    expect(shown(has)).toEqual(['info']);
    expect(element.textContent).toContain('documentViewer.selectDocument');
    expect(element.querySelector('img')?.getAttribute('src')).toBe('/assets/k3v3-icons-colourable/select-document.svg');
  });

  it.each([
    { fileType: 'pdf', available: true, viewer: ['pdf'], share: false },
    { fileType: 'png', available: true, viewer: ['image'], share: true },
    { fileType: 'txt', available: true, viewer: ['text'], share: true },
    { fileType: 'html', available: true, viewer: ['html'], share: true },
    { fileType: 'website', available: false, viewer: ['website'], share: false },
    { fileType: 'zip', available: true, viewer: ['info'], share: false },
    { fileType: 'PDF', available: true, viewer: ['info'], share: false },
    { fileType: 'docx', available: true, viewer: ['info'], share: false },
    { fileType: 'pdf', available: false, viewer: ['download'], share: false },
    { fileType: 'png', available: false, viewer: ['download'], share: false },
  ])('$fileType, available $available: $viewer, share button $share', async ({ fileType, available, viewer, share }) => {
    const file = entry('f', fileType, { isAvailable: available });
    world.files.set([file]);
    const { has } = await render(file);
    expect(shown(has)).toEqual(viewer);
    expect(has('.file-viewer-share-button')).toBe(share);
  });

  it('hides the share button and the Office offer while sharing is not available', async () => {
    const png = entry('p', 'png', { isAvailable: true });
    const docx = entry('d', 'docx', { isAvailable: true });
    world.files.set([png, docx]);
    world.canShare.set(false);
    expect((await render(png)).has('.file-viewer-share-button')).toBe(false);
    const office = await render(docx);
    expect(office.element.textContent).toContain('documentViewer.fileTypeNotSupported');
    expect(office.has('.file-viewer-open-externally')).toBe(false);
  });

  it('offers an Office file to another application, without activating the viewer twice', async () => {
    const docx = entry('d', 'docx', { isAvailable: true });
    world.files.set([docx]);
    const { element, events } = await render(docx);
    element.querySelector<HTMLElement>('.file-viewer-open-externally')!.click();
    expect(world.shareFile).toHaveBeenCalledWith(docx);
    expect(events).toEqual([]);
  });

  it('puts HTML into a frame sandboxed for scripts only', async () => {
    const html = entry('h', 'html', { isAvailable: true });
    world.files.set([html]);
    const { fixture, element } = await render(html);
    await settle(fixture);
    const frame = element.querySelector('iframe')!;
    expect(frame.getAttribute('sandbox')).toBe('allow-scripts');
    expect(frame.getAttribute('srcdoc')).toBe('<p id="probe">hello</p>');
  });

  it.each([
    { url: 'https://example.test/info', frame: true },
    { url: 'javascript:alert(1)', frame: false },
    { url: undefined, frame: false },
  ])('shows a web site at $url in a frame: $frame', async ({ url, frame }) => {
    const site = { ...entry('w', 'website'), websiteUrl: url } as FileEntry;
    const { element } = await render(site);
    const shownFrame = element.querySelector('iframe');
    expect(!!shownFrame).toBe(frame);
    if (shownFrame) expect([shownFrame.getAttribute('sandbox'), shownFrame.getAttribute('src')]).toEqual(['allow-scripts', url]);
  });

  it.each([
    { name: 'open', confirmed: false, known: true, bar: 'Gelesen', disabled: false },
    { name: 'confirmed', confirmed: true, known: true, bar: 'documentsConfirmationButton.confirmed', disabled: true },
    { name: 'for a file the store does not know', confirmed: false, known: false, bar: undefined, disabled: false },
  ])('shows the confirmation bar of an $name request', async ({ confirmed, known, bar, disabled }) => {
    const file = entry('c', 'png', { isAvailable: true });
    world.files.set(known ? [file] : []);
    world.confirmations.set(new Map([['c', request('c', confirmed)]]));
    const { element, events } = await render(file);
    const button = element.querySelector<HTMLElement>('.confirmation-button');
    expect(button?.textContent?.trim()).toBe(bar);
    if (!button) return;
    expect(button.hasAttribute('disabled')).toBe(disabled);
    expect(element.querySelector('.confirmation-bar-confirmed') !== null).toBe(confirmed);
    button.click();
    expect(events).toEqual(confirmed ? ['activated secondary-file-viewer'] : ['confirm 7', 'activated secondary-file-viewer']);
  });

  it('emits its viewer id when clicked anywhere', async () => {
    const { element, events } = await render(undefined);
    element.click();
    expect(events).toEqual(['activated secondary-file-viewer']);
  });
});

describe('download prompt', () => {
  it('books the download for every entry of the checksum and shows the changed availability', async () => {
    const file = entry('t', 'pdf', { isAvailable: false, checksum: 'same' });
    world.files.set([file, entry('t2', 'pdf', { checksum: 'same' }), entry('other', 'pdf')]);
    const { element, fixture } = await render(file);
    element.querySelector<HTMLElement>('.download-document-button')!.click();
    await settle(fixture);
    expect(world.downloadFile).toHaveBeenCalledWith(file, 2);
    expect(world.showChangedAvailability).toHaveBeenCalledWith('same');
  });

  it.each([
    { name: 'a failed download', result: false },
    { name: 'a download that throws', result: 'throws' },
  ])('keeps the prompt after $name', async ({ result }) => {
    world.downloadFile.mockImplementation(async () => {
      if (result === 'throws') throw new Error('No user profile found');
      return result;
    });
    const file = entry('t', 'pdf', { isAvailable: false });
    world.files.set([file]);
    const { element, fixture, has } = await render(file);
    element.querySelector<HTMLElement>('.download-document-button')!.click();
    await settle(fixture);
    expect(world.showChangedAvailability).not.toHaveBeenCalled();
    expect(shown(has)).toEqual(['download']);
  });

  it('disables its button with a spinner while any download runs', async () => {
    const file = entry('t', 'pdf', { isAvailable: false });
    world.files.set([file]);
    world.downloading.set(true);
    const { element, fixture } = await render(file);
    const button = () => element.querySelector<HTMLElement>('.download-document-button')!;
    expect(button().hasAttribute('disabled') || (button() as HTMLButtonElement & { disabled: boolean }).disabled).toBe(true);
    expect(element.querySelector('ion-spinner')).not.toBeNull();
    world.downloading.set(false);
    await settle(fixture);
    expect(element.querySelector('ion-spinner')).toBeNull();
  });
});
