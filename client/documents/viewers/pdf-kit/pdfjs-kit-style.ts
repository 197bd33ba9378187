// The viewer's own element classes (the client's stylesheet addresses them), its inline icons and
// the base layout that the palette stylesheet builds on.

export const PDF_KIT_CLASS = {
  root: 'tl-pdf',
  toolbar: 'tl-pdf-toolbar',
  toolbarHidden: 'tl-pdf-toolbar-hidden',
  button: 'tl-pdf-button',
  active: 'tl-pdf-button-active',
  thumbnailsButton: 'tl-pdf-sidebar-thumbnails',
  outlineButton: 'tl-pdf-sidebar-document-outline',
  zoomButton: 'tl-pdf-zoom-mode',
  searchButton: 'tl-pdf-search-button',
  customButton: 'tl-pdf-custom',
  spacer: 'tl-pdf-spacer',
  pager: 'tl-pdf-pager',
  pagerExpanded: 'tl-pdf-pager-expanded',
  previousPage: 'tl-pdf-previous-page',
  nextPage: 'tl-pdf-next-page',
  pageInput: 'tl-pdf-page-input',
  pageCount: 'tl-pdf-page-count',
  search: 'tl-pdf-search',
  searchInput: 'tl-pdf-search-input',
  searchCount: 'tl-pdf-search-count',
  searchPrevious: 'tl-pdf-search-previous',
  searchNext: 'tl-pdf-search-next',
  searchClose: 'tl-pdf-search-close',
  body: 'tl-pdf-body',
  sidebar: 'tl-pdf-sidebar',
  sidebarContent: 'tl-pdf-sidebar-content',
  sidebarHandle: 'tl-pdf-sidebar-handle',
  thumbnails: 'tl-pdf-thumbnails',
  thumbnail: 'tl-pdf-thumbnail',
  thumbnailImage: 'tl-pdf-thumbnail-image',
  thumbnailCanvas: 'tl-pdf-thumbnail-canvas',
  thumbnailLabel: 'tl-pdf-thumbnail-label',
  thumbnailSelected: 'tl-pdf-thumbnail-selected',
  outline: 'tl-pdf-outline',
  outlineList: 'tl-pdf-outline-list',
  outlineItem: 'tl-pdf-outline-item',
  outlineEmpty: 'tl-pdf-outline-empty',
  main: 'tl-pdf-main',
  viewport: 'tl-pdf-viewport',
  pages: 'tl-pdf-pages',
  loading: 'tl-pdf-loading',
  progressTrack: 'tl-pdf-progress-track',
  progress: 'tl-pdf-progress',
} as const;

const svg = (path: string) =>
  `<svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${path}</svg>`;

export const PDF_KIT_ICONS = {
  thumbnails: svg('<rect x="3" y="3" width="7" height="9" rx="1"/><rect x="14" y="3" width="7" height="9" rx="1"/><rect x="3" y="15" width="7" height="6" rx="1"/><rect x="14" y="15" width="7" height="6" rx="1"/>'),
  outline: svg('<path d="M8 6h13M8 12h13M8 18h13"/><circle cx="4" cy="6" r="1"/><circle cx="4" cy="12" r="1"/><circle cx="4" cy="18" r="1"/>'),
  previous: svg('<path d="M15 18l-6-6 6-6"/>'),
  next: svg('<path d="M9 18l6-6-6-6"/>'),
  up: svg('<path d="M18 15l-6-6-6 6"/>'),
  down: svg('<path d="M6 9l6 6 6-6"/>'),
  close: svg('<path d="M18 6L6 18M6 6l12 12"/>'),
  search: svg('<circle cx="11" cy="11" r="7"/><path d="M20 20l-4-4"/>'),
  fitWidth: svg('<path d="M3 12h18M7 8l-4 4 4 4M17 8l4 4-4 4"/>'),
  fitPage: svg('<rect x="5" y="3" width="14" height="18" rx="1"/><path d="M9 12h6"/>'),
};

const C = PDF_KIT_CLASS;

export const PDF_KIT_BASE_STYLE = `
.${C.root} { position: relative; display: flex; flex-direction: column; width: 100%; height: 100%; overflow: hidden; }
.${C.toolbar} { flex: none; display: flex; align-items: center; gap: 2px; height: 32px; padding: 0 4px; overflow: hidden; }
.${C.toolbarHidden} .${C.toolbar}, .${C.toolbarHidden} .${C.search} { display: none; }
.${C.button} { position: relative; display: inline-flex; align-items: center; justify-content: center; min-width: 32px; height: 32px; padding: 0 6px; border: 0; border-radius: 4px; background: transparent; color: inherit; cursor: pointer; font: inherit; -webkit-tap-highlight-color: transparent; }
.${C.button}:disabled { opacity: 0.4; cursor: default; }
.${C.button} svg { width: 20px; height: 20px; fill: currentColor; }
.${C.button} svg[fill="none"] { fill: none; }
.${C.spacer} { flex: 1 1 auto; }
.${C.pager} { display: inline-flex; align-items: center; gap: 4px; }
.${C.pageInput} { width: 3em; height: 22px; text-align: center; font: inherit; border-radius: 3px; }
.${C.search} { flex: none; display: flex; align-items: center; gap: 4px; padding: 4px 8px; }
.${C.search}[hidden] { display: none; }
.${C.searchInput} { flex: 0 1 280px; height: 26px; padding: 0 8px; font: inherit; border-radius: 3px; }
.${C.searchCount} { min-width: 5em; font-size: 13px; }
.${C.body} { position: relative; flex: 1 1 auto; display: flex; min-height: 0; }
.${C.sidebar} { position: relative; flex: none; overflow: hidden; }
.${C.sidebar}[hidden] { display: none; }
.${C.sidebarContent} { position: absolute; inset: 0 6px 0 0; overflow-y: auto; }
.${C.sidebarHandle} { position: absolute; top: 0; right: 0; bottom: 0; width: 6px; cursor: ew-resize; }
.${C.thumbnails} { display: flex; flex-direction: column; align-items: center; gap: 12px; padding: 12px 0; }
.${C.thumbnail} { display: flex; flex-direction: column; align-items: center; gap: 4px; border: 0; background: transparent; color: inherit; cursor: pointer; font: inherit; }
.${C.thumbnailImage} { width: 120px; min-height: 60px; outline: 2px solid transparent; }
.${C.thumbnailSelected} .${C.thumbnailImage} { outline-color: currentColor; }
.${C.thumbnailCanvas} { display: block; }
.${C.outline} { padding: 8px; font-size: 14px; }
.${C.outlineList} { list-style: none; margin: 0; padding-left: 12px; }
.${C.outlineItem} { display: block; width: 100%; padding: 4px 0; border: 0; background: transparent; color: inherit; text-align: left; cursor: pointer; font: inherit; }
.${C.viewport} { position: absolute; inset: 0; overflow: auto; }
.${C.main} { position: relative; flex: 1 1 auto; min-width: 0; }
.${C.pages} .textLayer { user-select: none; -webkit-user-select: none; pointer-events: none; }
.${C.pages} .textLayer ::selection { background: transparent; }
.${C.loading} { position: absolute; inset: 0; display: flex; align-items: center; justify-content: center; }
.${C.loading}[hidden] { display: none; }
.${C.progressTrack} { width: 40%; height: 4px; border-radius: 2px; overflow: hidden; }
.${C.progress} { width: 0; height: 100%; }
`;
