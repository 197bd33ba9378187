// The PDF kit on pdf.js: its display layer renders the pages, its viewer components lay them out,
// link them and search them; the toolbar, sidebars and view state are ours. Loaded lazily.
import type { PDFDocumentLoadingTask, PDFDocumentProxy } from 'pdfjs-dist';
import type { EventBus, PDFFindController, PDFLinkService, PDFViewer } from 'pdfjs-dist/web/pdf_viewer.mjs';

import { PDF_KIT_LABELS, type PdfKitLabels } from './pdf-kit-labels';
import {
  type PdfEvents,
  type PdfInstance,
  type PdfKit,
  type PdfLoadOptions,
  type PdfLocale,
  type SidebarMode,
  type ToolbarItem,
  ViewState,
} from './pdf-kit';
import { PDF_KIT_BASE_STYLE, PDF_KIT_CLASS as C, PDF_KIT_ICONS as ICON } from './pdfjs-kit-style';

type PdfjsLib = typeof import('pdfjs-dist');
type PdfjsViewer = typeof import('pdfjs-dist/web/pdf_viewer.mjs');

/** One canvas never holds more than this many pixels (4 bytes each), so one page fits the cache. */
const MAX_CANVAS_PIXELS = 16 * 1024 * 1024;
const THUMBNAIL_WIDTH = 120;
const MIN_SIDEBAR_WIDTH = 120;
const ZOOM_VALUES = { FIT_TO_WIDTH: 'page-width', FIT_TO_VIEWPORT: 'page-fit' } as const;

let libraries: Promise<{ lib: PdfjsLib; viewer: PdfjsViewer }> | undefined;

function loadLibraries(): Promise<{ lib: PdfjsLib; viewer: PdfjsViewer }> {
  libraries ??= (async () => {
    const lib = await import('pdfjs-dist');
    // The viewer components read the display layer from this global.
    (globalThis as { pdfjsLib?: unknown }).pdfjsLib ??= lib;
    const viewer = await import('pdfjs-dist/web/pdf_viewer.mjs');
    return { lib, viewer };
  })().catch((error: unknown) => {
    libraries = undefined;
    throw error;
  });
  return libraries;
}

function addStyleSheet(href: string): void {
  const absolute = new URL(href, document.baseURI).href;
  const present = [...document.head.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')].some((link) => link.href === absolute);
  if (present) return;
  document.head.appendChild(Object.assign(document.createElement('link'), { rel: 'stylesheet', href: absolute }));
}

function addBaseStyle(): void {
  if (document.getElementById('tl-pdf-base-style')) return;
  document.head.appendChild(Object.assign(document.createElement('style'), { id: 'tl-pdf-base-style', textContent: PDF_KIT_BASE_STYLE }));
}

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, parent?: HTMLElement): HTMLElementTagNameMap[K] {
  const created = document.createElement(tag);
  created.className = className;
  parent?.appendChild(created);
  return created;
}

function button(className: string, title: string, icon: string, parent: HTMLElement, onPress: (event: Event) => void): HTMLButtonElement {
  const created = element('button', `${C.button} ${className}`, parent);
  created.type = 'button';
  created.title = title;
  created.setAttribute('aria-label', title);
  // Icons are our own constants or items our own code built, never document content.
  created.innerHTML = icon;
  created.addEventListener('click', (event) => {
    event.stopPropagation();
    onPress(event);
  });
  return created;
}

interface OutlineNode {
  readonly title: string;
  readonly dest: string | unknown[] | null;
  readonly items: readonly OutlineNode[];
}

type Handlers = { [E in keyof PdfEvents]: Set<(value: PdfEvents[E]) => void> };

class PdfjsInstance implements PdfInstance {
  private state: ViewState;
  private items: readonly ToolbarItem[];
  private labels: PdfKitLabels;
  private readonly handlers: Handlers = { 'viewState.currentPageIndex.change': new Set(), 'page.press': new Set() };
  private readonly cleanups: (() => void)[] = [];
  private destroyed = false;

  private readonly root: HTMLElement;
  private readonly toolbar: HTMLElement;
  private readonly searchBar: HTMLElement;
  private readonly searchInput: HTMLInputElement;
  private readonly searchCount: HTMLElement;
  private readonly sidebar: HTMLElement;
  private readonly sidebarContent: HTMLElement;
  private readonly viewport: HTMLElement;
  private readonly pages: HTMLElement;
  private readonly loader: HTMLElement;
  private readonly progress: HTMLElement;

  private loadingTask: PDFDocumentLoadingTask | undefined;
  private pdfDocument: PDFDocumentProxy | undefined;
  private eventBus: EventBus | undefined;
  private linkService: PDFLinkService | undefined;
  private findController: PDFFindController | undefined;
  private pdfViewer: PDFViewer | undefined;
  private searchOpen = false;
  /** The page last reported as shown. */
  private shownPage: number | undefined;
  private endSidebarDrag: (() => void) | undefined;
  private matches = { current: 0, total: 0 };
  private thumbnails: HTMLElement[] = [];
  private outline: readonly OutlineNode[] | null | undefined;

  constructor(
    private readonly container: HTMLElement,
    private readonly options: PdfLoadOptions,
    private readonly libs: { lib: PdfjsLib; viewer: PdfjsViewer },
  ) {
    this.state = options.initialViewState.set('allowPrinting', false).set('allowExport', false).set('readOnly', true);
    this.items = options.toolbarItems;
    this.labels = PDF_KIT_LABELS[options.locale] ?? PDF_KIT_LABELS.en;

    this.root = element('div', C.root);
    this.toolbar = element('div', C.toolbar, this.root);
    this.toolbar.setAttribute('role', 'toolbar');
    this.searchBar = element('div', C.search, this.root);
    this.searchInput = element('input', C.searchInput, this.searchBar);
    this.searchInput.type = 'search';
    this.searchCount = element('span', C.searchCount);
    const body = element('div', C.body, this.root);
    this.sidebar = element('div', C.sidebar, body);
    this.sidebarContent = element('div', C.sidebarContent, this.sidebar);
    const main = element('div', C.main, body);
    this.viewport = element('div', C.viewport, main);
    this.pages = element('div', `pdfViewer ${C.pages}`, this.viewport);
    this.loader = element('div', C.loading, this.root);
    const track = element('div', C.progressTrack, this.loader);
    this.progress = element('div', C.progress, track);
    container.appendChild(this.root);
    this.buildSearchBar();
    this.buildSidebarHandle();
    this.renderToolbar();
    this.applyState(undefined);
  }

  get viewState(): ViewState {
    return this.state;
  }

  get totalPageCount(): number {
    return this.pdfDocument?.numPages ?? 0;
  }

  async open(): Promise<void> {
    const { lib, viewer } = this.libs;
    const base = this.options.baseUrl;
    this.setProgress(0);
    const response = await fetch(this.options.document);
    if (!response.ok) throw new Error(`The document could not be read (status ${response.status}).`);
    const data = new Uint8Array(await response.arrayBuffer());
    this.checkAlive();
    this.loadingTask = lib.getDocument({
      data,
      cMapUrl: `${base}pdfjs/cmaps/`,
      cMapPacked: true,
      standardFontDataUrl: `${base}pdfjs/standard_fonts/`,
      wasmUrl: `${base}pdfjs/wasm/`,
      iccUrl: `${base}pdfjs/iccs/`,
      isEvalSupported: false,
      enableXfa: false,
    });
    this.loadingTask.onProgress = ({ loaded, total }: { loaded: number; total: number }) => this.setProgress(total > 0 ? loaded / total : 0);
    const pdfDocument = await this.loadingTask.promise;
    this.checkAlive();
    this.pdfDocument = pdfDocument;

    const eventBus = new viewer.EventBus();
    const linkService = new viewer.PDFLinkService({
      eventBus,
      // External links open beside the client, never in it.
      externalLinkTarget: viewer.LinkTarget.BLANK,
      externalLinkRel: 'noopener noreferrer nofollow',
    });
    const findController = new viewer.PDFFindController({ eventBus, linkService });
    const pdfViewer = new viewer.PDFViewer({
      container: this.viewport as HTMLDivElement,
      viewer: this.pages as HTMLDivElement,
      eventBus,
      linkService,
      findController,
      // The text layer only carries search highlights; the styles make it unselectable.
      textLayerMode: 1,
      annotationMode: lib.AnnotationMode.ENABLE,
      annotationEditorMode: lib.AnnotationEditorType.DISABLE,
      imageResourcesPath: `${base}pdfjs/images/`,
      maxCanvasPixels: MAX_CANVAS_PIXELS,
    });
    linkService.setViewer(pdfViewer);
    Object.assign(this, { eventBus, linkService, findController, pdfViewer });

    const initialised = new Promise<void>((resolve) => eventBus.on('pagesinit', () => resolve(), { once: true }));
    eventBus.on('pagechanging', ({ pageNumber }: { pageNumber: number }) => this.onPageChanging(pageNumber));
    eventBus.on('pagerendered', () => this.capRenderedPages());
    eventBus.on('updatefindmatchescount', ({ matchesCount }: { matchesCount: { current: number; total: number } }) => this.showMatches(matchesCount));
    eventBus.on('updatefindcontrolstate', ({ matchesCount }: { matchesCount: { current: number; total: number } }) => this.showMatches(matchesCount));

    pdfViewer.setDocument(pdfDocument);
    linkService.setDocument(pdfDocument, null);
    await initialised;
    this.checkAlive();
    pdfViewer.currentScaleValue = ZOOM_VALUES[this.state.zoom];
    this.goToPage(this.state.currentPageIndex);

    const press = (event: Event) => {
      const page = (event.target as HTMLElement | null)?.closest<HTMLElement>('.page[data-page-number]');
      if (page) this.emit('page.press', { pageIndex: Number(page.dataset['pageNumber']) - 1 });
    };
    this.pages.addEventListener('click', press);
    const refit = new ResizeObserver(() => {
      if (this.pdfViewer && this.pdfViewer.pagesCount > 0) this.pdfViewer.currentScaleValue = ZOOM_VALUES[this.state.zoom];
    });
    refit.observe(this.viewport);
    this.cleanups.push(() => refit.disconnect(), () => this.pages.removeEventListener('click', press));
    this.loader.hidden = true;
    this.renderToolbar();
    this.applyState(undefined);
  }

  setViewState(update: ViewState | ((state: ViewState) => ViewState)): void {
    const next = typeof update === 'function' ? update(this.state) : update;
    const previous = this.state;
    this.state = next.set('allowPrinting', false).set('allowExport', false).set('readOnly', true);
    this.applyState(previous);
  }

  setToolbarItems(items: readonly ToolbarItem[]): void {
    this.items = items;
    this.renderToolbar();
  }

  async setLocale(locale: PdfLocale): Promise<void> {
    this.labels = PDF_KIT_LABELS[locale] ?? PDF_KIT_LABELS.en;
    this.root.lang = locale;
    this.renderToolbar();
    this.buildSearchBar();
    if (this.state.sidebarMode === 'DOCUMENT_OUTLINE') this.renderOutline();
    this.renderThumbnailLabels();
  }

  addEventListener<E extends keyof PdfEvents>(event: E, handler: (value: PdfEvents[E]) => void): void {
    (this.handlers[event] as Set<(value: PdfEvents[E]) => void>).add(handler);
  }

  removeEventListener<E extends keyof PdfEvents>(event: E, handler: (value: PdfEvents[E]) => void): void {
    (this.handlers[event] as Set<(value: PdfEvents[E]) => void>).delete(handler);
  }

  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    for (const cleanup of this.cleanups.splice(0)) cleanup();
    this.endSidebarDrag?.();
    for (const set of Object.values(this.handlers)) set.clear();
    try {
      this.findController?.setDocument(null as never);
      this.pdfViewer?.setDocument(null as never);
      this.linkService?.setDocument(null, null);
    } catch {
      // A viewer torn down mid-way has nothing left to release.
    }
    void this.loadingTask?.destroy();
    this.root.remove();
  }

  private checkAlive(): void {
    if (this.destroyed) throw new Error('The viewer was unloaded.');
  }

  private emit<E extends keyof PdfEvents>(event: E, value: PdfEvents[E]): void {
    for (const handler of [...(this.handlers[event] as Set<(value: PdfEvents[E]) => void>)]) handler(value);
  }

  private setProgress(share: number): void {
    this.loader.hidden = false;
    this.progress.style.width = `${Math.round(Math.min(1, Math.max(0, share)) * 100)}%`;
    this.loader.title = this.labels.loading;
  }

  private onPageChanging(pageNumber: number): void {
    const index = pageNumber - 1;
    this.updatePager();
    this.markThumbnail(index);
    if (index === this.shownPage) return;
    this.shownPage = index;
    if (index !== this.state.currentPageIndex) this.state = this.state.set('currentPageIndex', index);
    this.emit('viewState.currentPageIndex.change', index);
  }

  private goToPage(index: number): void {
    const viewer = this.pdfViewer;
    if (!viewer || viewer.pagesCount === 0) return;
    const page = Math.min(viewer.pagesCount, Math.max(1, index + 1));
    if (viewer.currentPageNumber !== page) viewer.currentPageNumber = page;
    else this.onPageChanging(page);
  }

  /** Drops the canvases of pages far from the current one while the rendered ones exceed the cap. */
  private capRenderedPages(): void {
    const viewer = this.pdfViewer;
    if (!viewer) return;
    type View = { id: number; canvas: HTMLCanvasElement | null; reset: () => void };
    const views = [...(viewer.getCachedPageViews() as Set<View>)];
    const bytes = (view: View) => (view.canvas ? view.canvas.width * view.canvas.height * 4 : 0);
    let total = views.reduce((sum, view) => sum + bytes(view), 0);
    const current = viewer.currentPageNumber;
    for (const view of views) {
      if (total <= this.options.pageCacheSizeInBytes) break;
      if (Math.abs(view.id - current) <= 1 || bytes(view) === 0) continue;
      total -= bytes(view);
      view.reset();
    }
  }

  private applyState(previous: ViewState | undefined): void {
    const state = this.state;
    this.root.classList.toggle(C.toolbarHidden, !state.showToolbar);
    this.searchBar.hidden = !state.showToolbar || !this.searchOpen;
    this.sidebar.hidden = state.sidebarMode === null;
    this.sidebar.style.width = `${Math.max(MIN_SIDEBAR_WIDTH, state.sidebarWidth)}px`;
    if (state.sidebarMode !== previous?.sidebarMode) this.renderSidebar(state.sidebarMode);
    if (previous && state.zoom !== previous.zoom && this.pdfViewer && this.pdfViewer.pagesCount > 0) {
      this.pdfViewer.currentScaleValue = ZOOM_VALUES[state.zoom];
    }
    if (previous && state.currentPageIndex !== previous.currentPageIndex) this.goToPage(state.currentPageIndex);
    this.markToolbar();
  }

  // --- toolbar -------------------------------------------------------------------------------

  private renderToolbar(): void {
    this.toolbar.replaceChildren();
    const labels = this.labels;
    for (const item of this.items) {
      switch (item.type) {
        case 'sidebar-thumbnails':
          button(C.thumbnailsButton, labels.thumbnails, ICON.thumbnails, this.toolbar, () => this.toggleSidebar('THUMBNAILS'));
          break;
        case 'sidebar-document-outline':
          button(C.outlineButton, labels.outline, ICON.outline, this.toolbar, () => this.toggleSidebar('DOCUMENT_OUTLINE'));
          break;
        case 'pager':
        case 'pager-expanded':
          this.renderPager(item.type === 'pager-expanded');
          break;
        case 'zoom-mode':
          button(C.zoomButton, '', '', this.toolbar, () =>
            this.setViewState((state) => state.set('zoom', state.zoom === 'FIT_TO_WIDTH' ? 'FIT_TO_VIEWPORT' : 'FIT_TO_WIDTH')),
          );
          break;
        case 'search':
          button(C.searchButton, labels.search, ICON.search, this.toolbar, () => this.toggleSearch());
          break;
        case 'spacer':
          element('div', C.spacer, this.toolbar);
          break;
        case 'custom': {
          const custom = button(`${C.customButton} ${item.className ?? ''}`.trim(), item.title ?? '', item.icon ?? '', this.toolbar, (event) => item.onPress?.(event));
          if (item.id) custom.dataset['itemId'] = item.id;
          break;
        }
        default:
          // Annotations, bookmarks, printing and export do not exist in this read-only viewer.
          break;
      }
    }
    this.updatePager();
    this.markToolbar();
  }

  private renderPager(expanded: boolean): void {
    const pager = element('div', `${C.pager} ${expanded ? C.pagerExpanded : ''}`.trim(), this.toolbar);
    if (expanded) button(C.previousPage, this.labels.previousPage, ICON.previous, pager, () => this.pdfViewer?.previousPage());
    const input = element('input', C.pageInput, pager);
    input.type = 'text';
    input.inputMode = 'numeric';
    input.setAttribute('aria-label', this.labels.page);
    input.addEventListener('change', () => {
      const page = Number.parseInt(input.value, 10);
      if (Number.isFinite(page)) this.goToPage(page - 1);
      this.updatePager();
    });
    element('span', C.pageCount, pager);
    if (expanded) button(C.nextPage, this.labels.nextPage, ICON.next, pager, () => this.pdfViewer?.nextPage());
  }

  private updatePager(): void {
    const current = this.pdfViewer?.currentPageNumber ?? this.state.currentPageIndex + 1;
    const total = this.totalPageCount;
    for (const input of this.toolbar.querySelectorAll<HTMLInputElement>(`.${C.pageInput}`)) {
      if (document.activeElement !== input) input.value = total > 0 ? String(current) : '';
    }
    for (const count of this.toolbar.querySelectorAll<HTMLElement>(`.${C.pageCount}`)) count.textContent = `${this.labels.of} ${total}`;
    for (const previous of this.toolbar.querySelectorAll<HTMLButtonElement>(`.${C.previousPage}`)) previous.disabled = current <= 1;
    for (const next of this.toolbar.querySelectorAll<HTMLButtonElement>(`.${C.nextPage}`)) next.disabled = current >= total;
  }

  private markToolbar(): void {
    const mode = this.state.sidebarMode;
    const mark = (selector: string, active: boolean) => {
      for (const found of this.toolbar.querySelectorAll<HTMLElement>(`.${selector}`)) {
        found.classList.toggle(C.active, active);
        found.setAttribute('aria-pressed', String(active));
      }
    };
    mark(C.thumbnailsButton, mode === 'THUMBNAILS');
    mark(C.outlineButton, mode === 'DOCUMENT_OUTLINE');
    mark(C.searchButton, this.searchOpen);
    const fitWidth = this.state.zoom === 'FIT_TO_WIDTH';
    for (const zoom of this.toolbar.querySelectorAll<HTMLElement>(`.${C.zoomButton}`)) {
      // The button offers the other mode.
      const title = fitWidth ? this.labels.fitToPage : this.labels.fitToWidth;
      zoom.title = title;
      zoom.setAttribute('aria-label', title);
      zoom.innerHTML = fitWidth ? ICON.fitPage : ICON.fitWidth;
    }
  }

  private toggleSidebar(mode: SidebarMode): void {
    this.setViewState((state) => state.set('sidebarMode', state.sidebarMode === mode ? null : mode));
  }

  // --- search --------------------------------------------------------------------------------

  private buildSearchBar(): void {
    const labels = this.labels;
    this.searchBar.replaceChildren(this.searchInput);
    this.searchInput.placeholder = labels.searchPlaceholder;
    this.searchInput.setAttribute('aria-label', labels.searchPlaceholder);
    this.searchInput.oninput = () => this.find('');
    this.searchInput.onkeydown = (event) => {
      if (event.key === 'Enter') this.find('again', event.shiftKey);
      if (event.key === 'Escape') this.toggleSearch();
    };
    this.searchBar.appendChild(this.searchCount);
    button(C.searchPrevious, labels.previousResult, ICON.up, this.searchBar, () => this.find('again', true));
    button(C.searchNext, labels.nextResult, ICON.down, this.searchBar, () => this.find('again', false));
    button(C.searchClose, labels.closeSearch, ICON.close, this.searchBar, () => this.toggleSearch());
    this.showMatches(this.matches);
  }

  private toggleSearch(): void {
    this.searchOpen = !this.searchOpen;
    this.searchBar.hidden = !this.searchOpen || !this.state.showToolbar;
    if (this.searchOpen) this.searchInput.focus();
    else {
      this.searchInput.value = '';
      this.find('');
    }
    this.markToolbar();
  }

  private find(type: '' | 'again', findPrevious = false): void {
    this.eventBus?.dispatch('find', {
      source: this,
      type,
      query: this.searchInput.value,
      caseSensitive: false,
      entireWord: false,
      highlightAll: true,
      findPrevious,
      matchDiacritics: false,
    });
  }

  private showMatches(matches: { current: number; total: number }): void {
    this.matches = matches;
    const query = this.searchInput.value;
    this.searchCount.textContent = !query ? '' : matches.total > 0 ? `${matches.current} ${this.labels.of} ${matches.total}` : this.labels.noResults;
  }

  // --- sidebars ------------------------------------------------------------------------------

  private buildSidebarHandle(): void {
    const handle = element('div', C.sidebarHandle, this.sidebar);
    handle.title = this.labels.sidebarHandle;
    handle.addEventListener('pointerdown', (down) => {
      down.preventDefault();
      const start = down.clientX;
      const width = this.sidebar.getBoundingClientRect().width;
      const move = (event: PointerEvent) => {
        this.setViewState((state) => state.set('sidebarWidth', Math.max(MIN_SIDEBAR_WIDTH, Math.round(width + event.clientX - start))));
      };
      const up = () => {
        document.removeEventListener('pointermove', move);
        document.removeEventListener('pointerup', up);
        this.endSidebarDrag = undefined;
      };
      this.endSidebarDrag?.();
      document.addEventListener('pointermove', move);
      document.addEventListener('pointerup', up);
      this.endSidebarDrag = up;
    });
  }

  private renderSidebar(mode: SidebarMode): void {
    this.sidebarContent.replaceChildren();
    this.thumbnails = [];
    if (mode === 'THUMBNAILS') this.renderThumbnails();
    if (mode === 'DOCUMENT_OUTLINE') this.renderOutline();
  }

  private renderThumbnails(): void {
    const doc = this.pdfDocument;
    if (!doc) return;
    const gallery = element('div', C.thumbnails, this.sidebarContent);
    const observer = new IntersectionObserver(
      (seen) => {
        for (const entry of seen) {
          if (!entry.isIntersecting) continue;
          observer.unobserve(entry.target);
          void this.drawThumbnail(entry.target as HTMLElement);
        }
      },
      { root: this.sidebarContent, rootMargin: '200px' },
    );
    this.cleanups.push(() => observer.disconnect());
    for (let index = 0; index < doc.numPages; index++) {
      const thumbnail = element('button', C.thumbnail, gallery);
      thumbnail.type = 'button';
      thumbnail.dataset['pageIndex'] = String(index);
      element('div', C.thumbnailImage, thumbnail);
      element('span', C.thumbnailLabel, thumbnail);
      thumbnail.addEventListener('click', () => this.goToPage(index));
      observer.observe(thumbnail);
      this.thumbnails.push(thumbnail);
    }
    this.renderThumbnailLabels();
    this.markThumbnail((this.pdfViewer?.currentPageNumber ?? 1) - 1);
  }

  private renderThumbnailLabels(): void {
    for (const thumbnail of this.thumbnails) {
      const page = Number(thumbnail.dataset['pageIndex']) + 1;
      thumbnail.querySelector(`.${C.thumbnailLabel}`)!.textContent = String(page);
      thumbnail.title = `${this.labels.page} ${page}`;
    }
  }

  private async drawThumbnail(thumbnail: HTMLElement): Promise<void> {
    const doc = this.pdfDocument;
    if (!doc || this.destroyed) return;
    try {
      const page = await doc.getPage(Number(thumbnail.dataset['pageIndex']) + 1);
      const unscaled = page.getViewport({ scale: 1 });
      const viewport = page.getViewport({ scale: (THUMBNAIL_WIDTH * (window.devicePixelRatio || 1)) / unscaled.width });
      const canvas = element('canvas', C.thumbnailCanvas);
      canvas.width = Math.floor(viewport.width);
      canvas.height = Math.floor(viewport.height);
      canvas.style.width = `${THUMBNAIL_WIDTH}px`;
      await page.render({ canvas, canvasContext: canvas.getContext('2d')!, viewport }).promise;
      if (!this.destroyed) thumbnail.querySelector(`.${C.thumbnailImage}`)?.replaceChildren(canvas);
    } catch {
      // A page that cannot be drawn keeps an empty frame; the page view shows the cause.
    }
  }

  private markThumbnail(index: number): void {
    for (const thumbnail of this.thumbnails) {
      const selected = Number(thumbnail.dataset['pageIndex']) === index;
      thumbnail.classList.toggle(C.thumbnailSelected, selected);
      if (selected) thumbnail.setAttribute('aria-current', 'page');
      else thumbnail.removeAttribute('aria-current');
    }
  }

  private renderOutline(): void {
    const doc = this.pdfDocument;
    if (!doc) return;
    const box = element('div', C.outline, this.sidebarContent);
    const draw = (nodes: readonly OutlineNode[] | null) => {
      box.replaceChildren();
      if (!nodes?.length) {
        element('p', C.outlineEmpty, box).textContent = this.labels.noOutline;
        return;
      }
      const list = (items: readonly OutlineNode[], parent: HTMLElement) => {
        const ul = element('ul', C.outlineList, parent);
        for (const item of items) {
          const li = element('li', '', ul);
          const entry = element('button', C.outlineItem, li);
          entry.type = 'button';
          entry.textContent = item.title;
          entry.addEventListener('click', () => {
            if (item.dest) void this.linkService?.goToDestination(item.dest as string);
          });
          if (item.items.length) list(item.items, li);
        }
      };
      list(nodes, box);
    };
    if (this.outline !== undefined) draw(this.outline);
    else
      void doc.getOutline().then(
        (nodes) => {
          this.outline = (nodes ?? null) as readonly OutlineNode[] | null;
          if (!this.destroyed && this.state.sidebarMode === 'DOCUMENT_OUTLINE') draw(this.outline);
        },
        () => draw(null),
      );
  }
}

class PdfjsKit implements PdfKit {
  readonly ViewState = ViewState;
  private readonly instances = new Map<HTMLElement, PdfjsInstance>();

  async load(options: PdfLoadOptions): Promise<PdfInstance> {
    const container = document.querySelector<HTMLElement>(options.container);
    if (!container) throw new Error(`No container ${options.container} to show the document in.`);
    this.instances.get(container)?.destroy();
    const libs = await loadLibraries();
    libs.lib.GlobalWorkerOptions.workerSrc = `${options.baseUrl}pdfjs/pdf.worker.min.mjs`;
    addStyleSheet(`${options.baseUrl}pdfjs/pdf_viewer.css`);
    addBaseStyle();
    for (const sheet of options.styleSheets) addStyleSheet(sheet);
    const instance = new PdfjsInstance(container, options, libs);
    this.instances.set(container, instance);
    try {
      await instance.open();
      return instance;
    } catch (error) {
      instance.destroy();
      if (this.instances.get(container) === instance) this.instances.delete(container);
      throw error;
    }
  }

  unload(target: string | PdfInstance): boolean {
    for (const [container, instance] of this.instances) {
      const matches = typeof target === 'string' ? container.matches(target) || container === document.querySelector(target) : instance === target;
      if (!matches) continue;
      instance.destroy();
      this.instances.delete(container);
      return true;
    }
    return false;
  }
}

let kit: PdfjsKit | undefined;

/** The one kit of the page: it knows every container it renders into. */
export function createPdfjsKit(): PdfKit {
  kit ??= new PdfjsKit();
  return kit;
}
