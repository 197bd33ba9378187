// Icon shapes: Font Awesome Free (bookmark, star; CC BY 4.0, fontawesome.com) and ionicons (share; MIT).
import type { ToolbarItem } from './pdf-kit/pdf-kit';

const BOOKMARK_SOLID =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 384 512"><path fill="currentColor" d="M64 0C28.7 0 0 28.7 0 64L0 480c0 11.5 6.2 22.2 16.2 27.8s22.3 5.5 32.2-.4L192 421.3 335.5 507.4c9.9 5.9 22.2 6.1 32.2 .4S384 491.5 384 480l0-416c0-35.3-28.7-64-64-64L64 0z"/></svg>';
const BOOKMARK_REGULAR =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 384 512"><path fill="currentColor" d="M0 64C0 28.7 28.7 0 64 0L320 0c35.3 0 64 28.7 64 64l0 417.1c0 25.6-28.5 40.8-49.8 26.6L192 412.8 49.8 507.7C28.5 521.9 0 506.6 0 481.1L0 64zM64 48c-8.8 0-16 7.2-16 16l0 387.2 117.4-78.2c16.1-10.7 37.1-10.7 53.2 0L336 451.2 336 64c0-8.8-7.2-16-16-16L64 48z"/></svg>';
const STAR_SOLID =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 576 512"><path fill="currentColor" d="M309.5-18.9c-4.1-8-12.4-13.1-21.4-13.1s-17.3 5.1-21.4 13.1L193.1 125.3 33.2 150.7c-8.9 1.4-16.3 7.7-19.1 16.3s-.5 18 5.8 24.4l114.4 114.5-25.2 159.9c-1.4 8.9 2.3 17.9 9.6 23.2s16.9 6.1 25 2L288.1 417.6 432.4 491c8 4.1 17.7 3.3 25-2s11-14.2 9.6-23.2L441.7 305.9 556.1 191.4c6.4-6.4 8.6-15.8 5.8-24.4s-10.1-14.9-19.1-16.3L383 125.3 309.5-18.9z"/></svg>';
const STAR_REGULAR =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 576 512"><path fill="currentColor" d="M288.1-32c9 0 17.3 5.1 21.4 13.1L383 125.3 542.9 150.7c8.9 1.4 16.3 7.7 19.1 16.3s.5 18-5.8 24.4L441.7 305.9 467 465.8c1.4 8.9-2.3 17.9-9.6 23.2s-17 6.1-25 2L288.1 417.6 143.8 491c-8 4.1-17.7 3.3-25-2s-11-14.2-9.6-23.2L134.4 305.9 20 191.4c-6.4-6.4-8.6-15.8-5.8-24.4s10.1-14.9 19.1-16.3l159.9-25.4 73.6-144.2c4.1-8 12.4-13.1 21.4-13.1zm0 76.8L230.3 158c-3.5 6.8-10 11.6-17.6 12.8l-125.5 20 89.8 89.9c5.4 5.4 7.9 13.1 6.7 20.7l-19.8 125.5 113.3-57.6c6.8-3.5 14.9-3.5 21.8 0l113.3 57.6-19.8-125.5c-1.2-7.6 1.3-15.3 6.7-20.7l89.8-89.9-125.5-20c-7.6-1.2-14.1-6-17.6-12.8L288.1 44.8z"/></svg>';
const SHARE_OUTLINE =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512"><path d="M336 192h40a40 40 0 0 1 40 40v192a40 40 0 0 1-40 40H136a40 40 0 0 1-40-40V232a40 40 0 0 1 40-40h40M336 128l-80-80-80 80M256 321V48" fill="none" stroke="currentColor" stroke-linecap="round" stroke-linejoin="round" stroke-width="32px"/></svg>';

export const PDF_TOOLBAR_ICONS = { BOOKMARK_SOLID, BOOKMARK_REGULAR, STAR_SOLID, STAR_REGULAR, SHARE_OUTLINE };

export interface PdfToolbarState {
  readonly workFolders: boolean;
  /** Work folders holding the current page of this file. */
  readonly bookmarkCount: number;
  readonly favorite: boolean;
  readonly canShare: boolean;
  readonly translate: (key: string) => string;
  readonly onBookmark: () => void;
  readonly onFavorite: () => void;
  readonly onShare: () => void;
}

/** "bookmark-count-N" for 0 to 9, "9p" above; the stylesheet shows it as a badge from 2 on. */
export function bookmarkCountClass(count: number): string {
  return `bookmark-count bookmark-count-${count > 9 ? '9p' : Math.max(0, count)}`;
}

/** The viewer's toolbar: the kit's navigation items, ours in the middle, search at the end. */
export function pdfToolbarItems(state: PdfToolbarState): ToolbarItem[] {
  const items: ToolbarItem[] = [
    { type: 'sidebar-thumbnails' },
    { type: 'sidebar-document-outline' },
    { type: 'pager-expanded' },
    { type: 'zoom-mode' },
  ];
  if (state.workFolders) {
    items.push({
      type: 'custom',
      id: 'dossiers',
      title: state.translate('documentViewer.dossiers.addDossier'),
      icon: state.bookmarkCount > 0 ? BOOKMARK_SOLID : BOOKMARK_REGULAR,
      className: bookmarkCountClass(state.bookmarkCount),
      onPress: () => state.onBookmark(),
    });
  }
  items.push({
    type: 'custom',
    id: 'favorite',
    title: state.translate(state.favorite ? 'documentViewer.favorites.removeFavorite' : 'documentViewer.favorites.addFavorite'),
    icon: state.favorite ? STAR_SOLID : STAR_REGULAR,
    onPress: () => state.onFavorite(),
  });
  if (state.canShare) {
    items.push({
      type: 'custom',
      id: 'share',
      title: state.translate('documentViewer.openExternally'),
      icon: SHARE_OUTLINE,
      onPress: () => state.onShare(),
    });
  }
  items.push({ type: 'spacer' }, { type: 'search' });
  return items;
}
