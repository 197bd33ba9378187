import { ChangeDetectionStrategy, Component, DestroyRef, computed, effect, inject, input, output, signal, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { TranslocoService } from '@jsverse/transloco';

import { LoggerService } from '../../core/logging/logger.service';
import { FeaturesService } from '../../identity/features.service';
import { FavoritesStore } from '../favorites/favorites.store';
import { BaseFileViewerComponent } from './base-file-viewer.component';
import { DossierBookmarkService } from './dossier-bookmark.service';
import { FileViewerService } from './file-viewer.service';
import { PDF_KIT, type PdfInstance, type PdfKit, type PdfLocale, type SidebarMode, type ViewState } from './pdf-kit/pdf-kit';
import { pdfToolbarItems } from './pdf-toolbar-items';
import { ShareService } from './share.service';
import { VIEWER_FILE_TYPES, ViewerType } from './viewer-selection';

const CONTEXT = 'NutrientPdfViewerComponent';
export const PDF_STYLESHEET = './assets/nutrient/nutrient-pdf-viewer.css';
export const PAGE_CACHE_BYTES = 256 * 1024 * 1024;

/** Every change of ours keeps the viewer read-only and the sidebar as wide as it was. */
function readOnly(state: ViewState, current: ViewState): ViewState {
  return state.set('allowPrinting', false).set('allowExport', false).set('readOnly', true).set('sidebarWidth', current.sidebarWidth);
}

/**
 * PDF files through the PDF kit: loaded once per checksum; page moves, toolbar toggles and
 * toolbar updates act on the living instance.
 */
@Component({
  selector: 'tamorlink-ui-components-nutrient-pdf-viewer',
  template: `<div class="pdf-viewer-container" [id]="containerId()"></div>`,
  styles: `
    :host {
      display: flex;
      flex: 1 1 auto;
      min-height: 0;
      position: relative;
    }
    .pdf-viewer-container {
      flex: 1 1 auto;
      position: relative;
      min-width: 0;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class NutrientPdfViewerComponent extends BaseFileViewerComponent {
  readonly supportedFileTypes = VIEWER_FILE_TYPES[ViewerType.PDF];
  readonly showToolbar = input(true);
  readonly pageIndexChanged = output<number>();

  private readonly loadKit = inject(PDF_KIT);
  private readonly viewers = inject(FileViewerService);
  private readonly logger = inject(LoggerService);
  private readonly texts = inject(TranslocoService);
  private readonly features = inject(FeaturesService);
  private readonly favorites = inject(FavoritesStore);
  private readonly bookmarks = inject(DossierBookmarkService);
  private readonly share = inject(ShareService);
  private readonly language = toSignal(this.texts.langChanges$, { initialValue: this.texts.getActiveLang() });

  private kit: PdfKit | undefined;
  private readonly instance = signal<PdfInstance | undefined>(undefined);
  private lastChecksum: string | undefined;
  private readonly currentPageIndex = signal(0);
  private sidebarModeBeforeHide: SidebarMode = null;
  private loads = 0;
  private destroyed = false;

  private readonly onPageChange = (index: number) => {
    this.currentPageIndex.set(index);
    this.pageIndexChanged.emit(index);
  };
  private readonly onPagePress = () => this.makeActive.emit();

  /** Built again whenever what it shows changes; presses read the selection of that moment. */
  private readonly toolbarItems = computed(() => {
    this.language();
    const uuid = this.selectedFileEntry().fileStorageEntry.uuid;
    const page = this.currentPageIndex();
    this.favorites.favorites();
    return pdfToolbarItems({
      workFolders: this.features.hasDossiers(),
      bookmarkCount: this.bookmarks.countDossierItem(uuid, page),
      favorite: this.favorites.isFavorite(uuid),
      canShare: this.share.canShare(),
      translate: (key) => this.texts.translate(key),
      onBookmark: () => void this.bookmarks.fileBookmark(this.entry(), this.instance()?.viewState.currentPageIndex ?? this.currentPageIndex()),
      onFavorite: () => void this.favorites.toggleFavorite(this.entry().uuid).catch(() => undefined),
      onShare: () => void this.share.shareFile(this.entry()),
    });
  });

  constructor() {
    super();
    effect(() => {
      const selection = this.selectedFileEntry();
      untracked(() => {
        const entry = selection.fileStorageEntry;
        if (entry.checksum !== this.lastChecksum) {
          this.lastChecksum = entry.checksum;
          void this.open(selection.pageIndex ?? 0);
          return;
        }
        const page = selection.pageIndex;
        const instance = this.instance();
        if (page !== undefined && page !== this.currentPageIndex() && instance) {
          instance.setViewState((state) => readOnly(state.set('currentPageIndex', page), state));
        }
      });
    });
    effect(() => {
      const items = this.toolbarItems();
      untracked(() => this.instance()?.setToolbarItems(items));
    });
    effect(() => {
      const language = this.language() as PdfLocale;
      untracked(() => void this.instance()?.setLocale(language).catch(() => undefined));
    });
    let firstToolbarState = true;
    effect(() => {
      const show = this.showToolbar();
      if (firstToolbarState) {
        firstToolbarState = false;
        return;
      }
      untracked(() => this.applyToolbar(show));
    });
    inject(DestroyRef).onDestroy(() => {
      this.destroyed = true;
      this.release();
    });
  }

  private entry() {
    return this.selectedFileEntry().fileStorageEntry;
  }

  private async open(pageIndex: number): Promise<void> {
    const load = ++this.loads;
    const selection = this.selectedFileEntry();
    const entry = selection.fileStorageEntry;
    const stale = () => load !== this.loads || this.destroyed;
    try {
      if (!this.viewers.supportsFileType(this.supportedFileTypes, entry)) return;
      if (!(await this.viewers.fileExists(entry)) || stale()) {
        if (!stale()) throw new Error('The document is not stored on this device.');
        return;
      }
      const url = await this.viewers.getFileUrl(entry);
      this.kit ??= await this.loadKit();
      if (stale()) return;
      this.release();
      const container = `#${this.containerId()}`;
      this.kit.unload(container);
      const instance = await this.kit.load({
        document: url,
        container,
        baseUrl: `${location.protocol}//${location.host}/assets/`,
        styleSheets: [PDF_STYLESHEET],
        locale: (this.language() as PdfLocale) === 'de' ? 'de' : 'en',
        toolbarItems: this.toolbarItems(),
        annotationToolbarItems: () => [],
        inlineTextSelectionToolbarItems: () => [],
        disableTextSelection: true,
        ui: { loader: { type: 'progress' } },
        initialViewState: new this.kit.ViewState({
          showToolbar: this.showToolbar(),
          allowPrinting: false,
          allowExport: false,
          readOnly: true,
          currentPageIndex: pageIndex,
        }),
        pageRendering: 'next',
        tempStorage: 'auto',
        pageCacheSizeInBytes: PAGE_CACHE_BYTES,
      });
      if (stale()) {
        this.kit.unload(instance);
        return;
      }
      this.instance.set(instance);
      if (instance.viewState.showToolbar !== this.showToolbar()) this.applyToolbar(this.showToolbar());
      this.onPageChange(pageIndex);
      instance.addEventListener('viewState.currentPageIndex.change', this.onPageChange);
      instance.addEventListener('page.press', this.onPagePress);
    } catch (error) {
      if (load !== this.loads) return;
      // Selecting the document again tries once more.
      this.lastChecksum = undefined;
      this.logger.error(CONTEXT, 'Error loading file.', error);
    }
  }

  private applyToolbar(show: boolean): void {
    const instance = this.instance();
    if (!instance) return;
    if (!show) {
      this.sidebarModeBeforeHide = instance.viewState.sidebarMode;
      instance.setViewState((state) => readOnly(state.set('showToolbar', false).set('sidebarMode', null), state));
    } else {
      instance.setViewState((state) => readOnly(state.set('showToolbar', true).set('sidebarMode', this.sidebarModeBeforeHide), state));
    }
  }

  /** Stops listening to the current instance and unloads it. */
  private release(): void {
    const instance = this.instance();
    if (!instance) return;
    instance.removeEventListener('viewState.currentPageIndex.change', this.onPageChange);
    instance.removeEventListener('page.press', this.onPagePress);
    this.kit?.unload(instance);
    this.instance.set(undefined);
  }
}
