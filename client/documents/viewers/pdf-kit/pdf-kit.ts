import { InjectionToken } from '@angular/core';

/** The sidebar the viewer shows, or none. */
export type SidebarMode = 'THUMBNAILS' | 'DOCUMENT_OUTLINE' | null;

/** How the page is fitted into the viewport. */
export type ZoomMode = 'FIT_TO_WIDTH' | 'FIT_TO_VIEWPORT';

export interface ViewStateProperties {
  readonly showToolbar: boolean;
  readonly sidebarMode: SidebarMode;
  /** Pixels. */
  readonly sidebarWidth: number;
  /** 0-based. */
  readonly currentPageIndex: number;
  readonly zoom: ZoomMode;
  readonly allowPrinting: boolean;
  readonly allowExport: boolean;
  readonly readOnly: boolean;
}

const DEFAULT_VIEW_STATE: ViewStateProperties = {
  showToolbar: true,
  sidebarMode: null,
  sidebarWidth: 200,
  currentPageIndex: 0,
  zoom: 'FIT_TO_WIDTH',
  allowPrinting: false,
  allowExport: false,
  readOnly: true,
};

/** An immutable view state; `set` gives a copy with one property replaced. */
export class ViewState implements ViewStateProperties {
  readonly showToolbar!: boolean;
  readonly sidebarMode!: SidebarMode;
  readonly sidebarWidth!: number;
  readonly currentPageIndex!: number;
  readonly zoom!: ZoomMode;
  readonly allowPrinting!: boolean;
  readonly allowExport!: boolean;
  readonly readOnly!: boolean;

  constructor(properties: Partial<ViewStateProperties> = {}) {
    Object.assign(this, DEFAULT_VIEW_STATE, properties);
    Object.freeze(this);
  }

  set<K extends keyof ViewStateProperties>(key: K, value: ViewStateProperties[K]): ViewState {
    return new ViewState({ ...this, [key]: value });
  }
}

/** The toolbar items the viewer draws itself. */
export type BuiltInToolbarItemType =
  | 'sidebar-thumbnails'
  | 'sidebar-document-outline'
  | 'sidebar-annotations'
  | 'sidebar-bookmarks'
  | 'pager'
  | 'pager-expanded'
  | 'zoom-mode'
  | 'print'
  | 'search'
  | 'export-pdf'
  | 'spacer';

export interface ToolbarItem {
  readonly type: BuiltInToolbarItemType | 'custom';
  /** Custom items: the button's id within the viewer. */
  readonly id?: string;
  readonly title?: string;
  /** Custom items: an inline SVG image. */
  readonly icon?: string;
  readonly className?: string;
  readonly onPress?: (event: Event) => void;
}

export type PdfLocale = 'de' | 'en';

export interface PdfLoadOptions {
  /** The document's URL. */
  readonly document: string;
  /** A selector of the element the viewer renders into. */
  readonly container: string;
  /** Where the viewer's own files lie, ending with "/". */
  readonly baseUrl: string;
  readonly styleSheets: readonly string[];
  readonly locale: PdfLocale;
  readonly toolbarItems: readonly ToolbarItem[];
  readonly annotationToolbarItems: () => readonly ToolbarItem[];
  readonly inlineTextSelectionToolbarItems: () => readonly ToolbarItem[];
  readonly disableTextSelection: boolean;
  readonly ui: { readonly loader: { readonly type: 'progress' } };
  readonly initialViewState: ViewState;
  /** "next": the page after the visible ones is rendered ahead. */
  readonly pageRendering: 'next';
  readonly tempStorage: 'auto';
  /** At most this many bytes of rendered pages are kept. */
  readonly pageCacheSizeInBytes: number;
}

export interface PagePressEvent {
  readonly pageIndex: number;
}

export interface PdfEvents {
  'viewState.currentPageIndex.change': number;
  'page.press': PagePressEvent;
}

/** One loaded document in its container. */
export interface PdfInstance {
  readonly viewState: ViewState;
  readonly totalPageCount: number;
  setViewState(update: ViewState | ((state: ViewState) => ViewState)): void;
  setToolbarItems(items: readonly ToolbarItem[]): void;
  setLocale(locale: PdfLocale): Promise<void>;
  addEventListener<E extends keyof PdfEvents>(event: E, handler: (value: PdfEvents[E]) => void): void;
  removeEventListener<E extends keyof PdfEvents>(event: E, handler: (value: PdfEvents[E]) => void): void;
}

/** A read-only PDF viewer: no printing, export, text selection or editing. */
export interface PdfKit {
  /** Renders the document into the container; rejects when it cannot be read. */
  load(options: PdfLoadOptions): Promise<PdfInstance>;
  /** Removes the viewer from a container (by selector) or the given instance; false when there was none. */
  unload(target: string | PdfInstance): boolean;
  readonly ViewState: typeof ViewState;
}

/** The kit, loaded on first use so that start-up does not carry it. */
export const PDF_KIT = new InjectionToken<() => Promise<PdfKit>>('PDF_KIT', {
  providedIn: 'root',
  factory: () => () => import('./pdfjs-kit').then((module) => module.createPdfjsKit()),
});
