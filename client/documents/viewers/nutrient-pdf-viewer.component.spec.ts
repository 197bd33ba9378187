import { signal } from '@angular/core';
import { type ComponentFixture, TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { FeaturesService } from '../../identity/features.service';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { FileViewerId } from '../../ui-components/file-viewer-id';
import type { FileEntry } from '../catalogue/file-entry';
import { FavoritesStore } from '../favorites/favorites.store';
import { DossierBookmarkService } from './dossier-bookmark.service';
import { FileViewerService } from './file-viewer.service';
import { NutrientPdfViewerComponent, PAGE_CACHE_BYTES } from './nutrient-pdf-viewer.component';
import {
  PDF_KIT,
  type PdfEvents,
  type PdfInstance,
  type PdfKit,
  type PdfLoadOptions,
  type ToolbarItem,
  ViewState,
} from './pdf-kit/pdf-kit';
import { bookmarkCountClass, pdfToolbarItems } from './pdf-toolbar-items';
import { ShareService } from './share.service';
import type { ViewerSelection } from './viewer-selection';

class FakeInstance implements PdfInstance {
  viewState: ViewState;
  totalPageCount = 10;
  items: readonly ToolbarItem[];
  locales: string[] = [];
  private readonly handlers = new Map<string, Set<(value: never) => void>>();
  constructor(readonly options: PdfLoadOptions) {
    this.viewState = options.initialViewState;
    this.items = options.toolbarItems;
  }
  setViewState(update: ViewState | ((state: ViewState) => ViewState)): void {
    this.viewState = typeof update === 'function' ? update(this.viewState) : update;
  }
  setToolbarItems(items: readonly ToolbarItem[]): void {
    this.items = items;
  }
  async setLocale(locale: 'de' | 'en'): Promise<void> {
    this.locales.push(locale);
  }
  addEventListener<E extends keyof PdfEvents>(event: E, handler: (value: PdfEvents[E]) => void): void {
    if (!this.handlers.has(event)) this.handlers.set(event, new Set());
    this.handlers.get(event)!.add(handler as (value: never) => void);
  }
  removeEventListener<E extends keyof PdfEvents>(event: E, handler: (value: PdfEvents[E]) => void): void {
    this.handlers.get(event)?.delete(handler as (value: never) => void);
  }
  fire<E extends keyof PdfEvents>(event: E, value: PdfEvents[E]): void {
    for (const handler of this.handlers.get(event) ?? []) (handler as (value: PdfEvents[E]) => void)(value);
  }
  press(id: string): void {
    this.items.find((item) => item.id === id)?.onPress?.(new Event('click'));
  }
}

class FakeKit implements PdfKit {
  readonly ViewState = ViewState;
  readonly loads: FakeInstance[] = [];
  readonly unloads: (string | PdfInstance)[] = [];
  failNext = false;
  async load(options: PdfLoadOptions): Promise<PdfInstance> {
    if (this.failNext) {
      this.failNext = false;
      throw new Error('Invalid PDF structure');
    }
    const instance = new FakeInstance(options);
    this.loads.push(instance);
    return instance;
  }
  unload(target: string | PdfInstance): boolean {
    this.unloads.push(target);
    return true;
  }
}

const pdf = (uuid: string, checksum: string): FileEntry => ({ uuid, parentUuid: 'a', name: `${uuid}.pdf`, fileType: 'pdf', checksum });

let kit: FakeKit;
let logger: RecordingLogger;
let world: {
  workFolders: ReturnType<typeof signal<boolean>>;
  counts: ReturnType<typeof signal<Record<string, number>>>;
  favorites: ReturnType<typeof signal<string[]>>;
  canShare: ReturnType<typeof signal<boolean>>;
  toggleFavorite: ReturnType<typeof vi.fn>;
  shareFile: ReturnType<typeof vi.fn>;
  bookmark: ReturnType<typeof vi.fn>;
  exists: boolean;
};

beforeEach(() => {
  kit = new FakeKit();
  logger = new RecordingLogger();
  world = {
    workFolders: signal(true),
    counts: signal({}),
    favorites: signal([]),
    canShare: signal(false),
    toggleFavorite: vi.fn(async () => undefined),
    shareFile: vi.fn(async () => true),
    bookmark: vi.fn(async () => undefined),
    exists: true,
  };
  TestBed.configureTestingModule({
    providers: [
      provideRecordingLogger(logger),
      provideTextsAsKeys(),
      { provide: PDF_KIT, useValue: () => Promise.resolve(kit) },
      {
        provide: FileViewerService,
        useValue: {
          supportsFileType: (types: readonly string[], entry?: FileEntry) => !!entry && types.includes(entry.fileType.toLowerCase()),
          fileExists: async () => world.exists,
          getFileUrl: async (entry: FileEntry) => `asset://localhost/data/${entry.checksum}`,
        },
      },
      { provide: FeaturesService, useValue: { hasDossiers: world.workFolders } },
      {
        provide: FavoritesStore,
        useValue: { favorites: world.favorites, isFavorite: (uuid: string) => world.favorites().includes(uuid), toggleFavorite: world.toggleFavorite },
      },
      {
        provide: DossierBookmarkService,
        useValue: { countDossierItem: (uuid: string, page: number) => world.counts()[`${uuid}@${page}`] ?? 0, fileBookmark: world.bookmark },
      },
      { provide: ShareService, useValue: { canShare: world.canShare, shareFile: world.shareFile } },
    ],
  });
});

async function settle(fixture: ComponentFixture<unknown>): Promise<void> {
  for (let i = 0; i < 4; i++) {
    await fixture.whenStable();
    for (let j = 0; j < 10; j++) await Promise.resolve();
  }
}

async function render(selection: ViewerSelection, showToolbar = true) {
  const fixture = TestBed.createComponent(NutrientPdfViewerComponent);
  fixture.componentRef.setInput('viewerId', FileViewerId.primaryFileViewer);
  fixture.componentRef.setInput('identifier', 'primary-file-viewer');
  fixture.componentRef.setInput('selectedFileEntry', selection);
  fixture.componentRef.setInput('showToolbar', showToolbar);
  const pages: number[] = [];
  let presses = 0;
  fixture.componentInstance.pageIndexChanged.subscribe((page) => pages.push(page));
  fixture.componentInstance.makeActive.subscribe(() => presses++);
  await settle(fixture);
  const select = async (next: ViewerSelection) => {
    fixture.componentRef.setInput('selectedFileEntry', next);
    await settle(fixture);
  };
  return { fixture, pages, presses: () => presses, select };
}

const errors = () => logger.entries.filter((e) => e.level === 'error').map((e) => `${e.context}: ${e.text}`);

describe('NutrientPdfViewerComponent', () => {
  it('loads with the options the kit expects, at the selection page', async () => {
    const { pages } = await render({ fileStorageEntry: pdf('u1', 'c1'), pageIndex: 4 });
    const [instance] = kit.loads;
    const options = instance.options;

    expect(options.document).toBe('asset://localhost/data/c1');
    expect(options.container).toBe('#primary-file-viewer-primary-file-viewer');
    expect(options.baseUrl).toBe(`${location.protocol}//${location.host}/assets/`);
    expect(options.styleSheets).toEqual(['./assets/nutrient/nutrient-pdf-viewer.css']);
    expect([options.pageRendering, options.tempStorage, options.pageCacheSizeInBytes]).toEqual(['next', 'auto', PAGE_CACHE_BYTES]);
    expect([options.annotationToolbarItems(), options.inlineTextSelectionToolbarItems(), options.disableTextSelection]).toEqual([[], [], true]);
    const initial = options.initialViewState;
    expect([initial.showToolbar, initial.allowPrinting, initial.allowExport, initial.readOnly, initial.currentPageIndex]).toEqual([true, false, false, true, 4]);
    expect(kit.unloads).toEqual(['#primary-file-viewer-primary-file-viewer']);
    expect(pages).toEqual([4]);
  });

  it.each([
    { name: 'the same document at another page moves it', next: { fileStorageEntry: pdf('u1', 'c1'), pageIndex: 7 }, loads: 1, page: 7 },
    { name: 'the same document without a page stays', next: { fileStorageEntry: pdf('u1', 'c1') }, loads: 1, page: 2 },
    { name: 'another entry with the same checksum moves it', next: { fileStorageEntry: pdf('u2', 'c1'), pageIndex: 5 }, loads: 1, page: 5 },
    { name: 'another checksum loads it at its page', next: { fileStorageEntry: pdf('u3', 'c3'), pageIndex: 1 }, loads: 2, page: 1 },
  ])('$name', async ({ next, loads, page }) => {
    const { select } = await render({ fileStorageEntry: pdf('u1', 'c1'), pageIndex: 2 });
    await select(next);
    expect(kit.loads).toHaveLength(loads);
    const shown = kit.loads.at(-1)!;
    expect(shown.viewState.currentPageIndex).toBe(page);
    if (loads === 2) expect(kit.unloads).toContain(kit.loads[0]);
  });

  it('reports page changes and presses of the kit, and unloads when it goes', async () => {
    const { fixture, pages, presses } = await render({ fileStorageEntry: pdf('u1', 'c1') });
    const [instance] = kit.loads;
    instance.fire('viewState.currentPageIndex.change', 3);
    instance.fire('page.press', { pageIndex: 3 });
    expect(pages).toEqual([0, 3]);
    expect(presses()).toBe(1);

    fixture.destroy();
    expect(kit.unloads.at(-1)).toBe(instance);
    instance.fire('viewState.currentPageIndex.change', 4);
    expect(pages).toEqual([0, 3]);
  });

  it('logs a failed load, leaves the area empty and tries again when the document is selected again', async () => {
    kit.failNext = true;
    const { select } = await render({ fileStorageEntry: pdf('u1', 'c1') });
    expect(kit.loads).toHaveLength(0);
    expect(errors()).toEqual(['NutrientPdfViewerComponent: Error loading file.']);

    await select({ fileStorageEntry: pdf('u1', 'c1') });
    expect(kit.loads).toHaveLength(1);
  });

  it('logs a document whose stored file is gone and loads nothing', async () => {
    world.exists = false;
    await render({ fileStorageEntry: pdf('u1', 'c1') });
    expect(kit.loads).toHaveLength(0);
    expect(errors()).toEqual(['NutrientPdfViewerComponent: Error loading file.']);
  });

  it('hides the toolbar with the sidebar and brings both back, keeping width and read-only rules', async () => {
    const { fixture } = await render({ fileStorageEntry: pdf('u1', 'c1') });
    const [instance] = kit.loads;
    instance.setViewState((state) => state.set('sidebarMode', 'THUMBNAILS').set('sidebarWidth', 333).set('allowPrinting', true));

    fixture.componentRef.setInput('showToolbar', false);
    await settle(fixture);
    const hidden = instance.viewState;
    expect([hidden.showToolbar, hidden.sidebarMode, hidden.sidebarWidth, hidden.allowPrinting, hidden.readOnly]).toEqual([false, null, 333, false, true]);

    fixture.componentRef.setInput('showToolbar', true);
    await settle(fixture);
    expect([instance.viewState.showToolbar, instance.viewState.sidebarMode, instance.viewState.sidebarWidth]).toEqual([true, 'THUMBNAILS', 333]);
  });

  it('applies a hidden toolbar right after loading', async () => {
    await render({ fileStorageEntry: pdf('u1', 'c1') }, false);
    expect(kit.loads[0].viewState.showToolbar).toBe(false);
    expect(kit.loads[0].options.initialViewState.showToolbar).toBe(false);
  });

  it('rebuilds the toolbar when the count, the favourite or sharing change; presses use the current selection', async () => {
    const { fixture, select } = await render({ fileStorageEntry: pdf('u1', 'c1') });
    const [instance] = kit.loads;
    const ids = () => instance.items.filter((item) => item.type === 'custom').map((item) => `${item.id}${item.className ? ` ${item.className}` : ''}`);
    expect(ids()).toEqual(['dossiers bookmark-count bookmark-count-0', 'favorite']);

    world.counts.set({ 'u1@0': 12 });
    world.canShare.set(true);
    world.favorites.set(['u1']);
    await settle(fixture);
    expect(ids()).toEqual(['dossiers bookmark-count bookmark-count-9p', 'favorite', 'share']);
    expect(instance.items.find((item) => item.id === 'favorite')?.title).toBe('documentViewer.favorites.removeFavorite');

    await select({ fileStorageEntry: pdf('u2', 'c1') });
    instance.press('favorite');
    instance.press('share');
    instance.fire('viewState.currentPageIndex.change', 6);
    instance.setViewState((state) => state.set('currentPageIndex', 6));
    instance.press('dossiers');
    expect(world.toggleFavorite).toHaveBeenCalledWith('u2');
    expect(world.shareFile.mock.calls[0][0].uuid).toBe('u2');
    expect(world.bookmark.mock.calls[0][0].uuid).toBe('u2');
    expect(world.bookmark.mock.calls[0][1]).toBe(6);
  });
});

describe('pdfToolbarItems', () => {
  const translate = (key: string) => key;
  const noop = () => undefined;
  it.each([
    { workFolders: false, count: 0, favorite: false, canShare: false, custom: ['favorite'] },
    { workFolders: true, count: 0, favorite: false, canShare: false, custom: ['dossiers', 'favorite'] },
    { workFolders: true, count: 1, favorite: true, canShare: true, custom: ['dossiers', 'favorite', 'share'] },
    { workFolders: false, count: 3, favorite: true, canShare: true, custom: ['favorite', 'share'] },
  ])('work folders $workFolders, count $count, favourite $favorite, share $canShare', ({ workFolders, count, favorite, canShare, custom }) => {
    const items = pdfToolbarItems({ workFolders, bookmarkCount: count, favorite, canShare, translate, onBookmark: noop, onFavorite: noop, onShare: noop });
    expect(items.slice(0, 4).map((item) => item.type)).toEqual(['sidebar-thumbnails', 'sidebar-document-outline', 'pager-expanded', 'zoom-mode']);
    expect(items.filter((item) => item.type === 'custom').map((item) => item.id)).toEqual(custom);
    expect(items.slice(-2).map((item) => item.type)).toEqual(['spacer', 'search']);
    expect(items.some((item) => ['print', 'export-pdf', 'sidebar-annotations', 'sidebar-bookmarks', 'pager'].includes(item.type))).toBe(false);
    const bookmark = items.find((item) => item.id === 'dossiers');
    if (bookmark) expect(bookmark.icon).toContain(count > 0 ? 'M64 0C28.7' : 'M0 64C0');
    expect(items.find((item) => item.id === 'favorite')?.title).toBe(favorite ? 'documentViewer.favorites.removeFavorite' : 'documentViewer.favorites.addFavorite');
  });

  it.each([
    [0, 'bookmark-count bookmark-count-0'],
    [1, 'bookmark-count bookmark-count-1'],
    [9, 'bookmark-count bookmark-count-9'],
    [10, 'bookmark-count bookmark-count-9p'],
    [12, 'bookmark-count bookmark-count-9p'],
  ])('count %i gives "%s"', (count, expected) => {
    expect(bookmarkCountClass(count)).toBe(expected);
  });
});
