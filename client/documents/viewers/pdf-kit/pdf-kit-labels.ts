import type { PdfLocale } from './pdf-kit';

export interface PdfKitLabels {
  readonly thumbnails: string;
  readonly outline: string;
  readonly noOutline: string;
  readonly previousPage: string;
  readonly nextPage: string;
  readonly page: string;
  readonly of: string;
  readonly fitToWidth: string;
  readonly fitToPage: string;
  readonly search: string;
  readonly searchPlaceholder: string;
  readonly previousResult: string;
  readonly nextResult: string;
  readonly closeSearch: string;
  readonly noResults: string;
  readonly loading: string;
  readonly sidebarHandle: string;
}

/** The viewer's own texts. */
export const PDF_KIT_LABELS: Record<PdfLocale, PdfKitLabels> = {
  en: {
    thumbnails: 'Thumbnails',
    outline: 'Outline',
    noOutline: 'This document has no outline.',
    previousPage: 'Previous page',
    nextPage: 'Next page',
    page: 'Page',
    of: 'of',
    fitToWidth: 'Fit to width',
    fitToPage: 'Fit to page',
    search: 'Search',
    searchPlaceholder: 'Search document',
    previousResult: 'Previous result',
    nextResult: 'Next result',
    closeSearch: 'Close search',
    noResults: 'No results',
    loading: 'Loading…',
    sidebarHandle: 'Resize sidebar',
  },
  de: {
    thumbnails: 'Miniaturansichten',
    outline: 'Inhaltsverzeichnis',
    noOutline: 'Dieses Dokument hat kein Inhaltsverzeichnis.',
    previousPage: 'Vorherige Seite',
    nextPage: 'Nächste Seite',
    page: 'Seite',
    of: 'von',
    fitToWidth: 'An Breite anpassen',
    fitToPage: 'Ganze Seite',
    search: 'Suchen',
    searchPlaceholder: 'Dokument durchsuchen',
    previousResult: 'Vorheriger Treffer',
    nextResult: 'Nächster Treffer',
    closeSearch: 'Suche schließen',
    noResults: 'Keine Treffer',
    loading: 'Wird geladen …',
    sidebarHandle: 'Seitenleiste verbreitern',
  },
};
