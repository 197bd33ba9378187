import { afterEach, describe, expect, it } from 'vitest';

import { blobUrl, numberedPdf } from '../../../testing/pdf-fixtures';
import { type PdfInstance, type PdfLoadOptions, type ToolbarItem, ViewState } from './pdf-kit';
import { createPdfjsKit } from './pdfjs-kit';
import { PDF_KIT_CLASS as C } from './pdfjs-kit-style';

const kit = createPdfjsKit();

afterEach(() => {
  kit.unload('#pdf-test');
  document.querySelectorAll('#pdf-test').forEach((container) => container.remove());
});

const ITEMS: ToolbarItem[] = [
  { type: 'sidebar-thumbnails' },
  { type: 'sidebar-document-outline' },
  { type: 'pager-expanded' },
  { type: 'zoom-mode' },
  { type: 'custom', id: 'favorite', title: 'Add to favorites', icon: '<svg viewBox="0 0 8 8"></svg>', className: 'bookmark-count bookmark-count-2' },
  { type: 'print' },
  { type: 'spacer' },
  { type: 'search' },
  { type: 'export-pdf' },
];

async function open(bytes: Uint8Array, overrides: Partial<PdfLoadOptions> = {}): Promise<{ instance: PdfInstance; root: HTMLElement }> {
  const container = Object.assign(document.createElement('div'), { id: 'pdf-test' });
  Object.assign(container.style, { position: 'fixed', left: '0', top: '0', width: '800px', height: '600px' });
  document.body.appendChild(container);
  const instance = await kit.load({
    document: blobUrl(bytes),
    container: '#pdf-test',
    baseUrl: `${location.origin}/assets/`,
    styleSheets: [],
    locale: 'en',
    toolbarItems: ITEMS,
    annotationToolbarItems: () => [],
    inlineTextSelectionToolbarItems: () => [],
    disableTextSelection: true,
    ui: { loader: { type: 'progress' } },
    initialViewState: new ViewState({ showToolbar: true, currentPageIndex: 0 }),
    pageRendering: 'next',
    tempStorage: 'auto',
    pageCacheSizeInBytes: 256 * 1024 * 1024,
    ...overrides,
  });
  return { instance, root: container };
}

const q = (root: HTMLElement, cls: string) => root.querySelector<HTMLElement>(`.${cls}`);

describe('PDF layer on pdf.js', () => {
  it('renders the pages of a generated PDF and starts at the requested page', async () => {
    const { instance, root } = await open(await numberedPdf(5), { initialViewState: new ViewState({ currentPageIndex: 2 }) });
    expect(instance.totalPageCount).toBe(5);
    expect(instance.viewState.currentPageIndex).toBe(2);
    await expect.poll(() => root.querySelectorAll('.page canvas').length, { timeout: 10000 }).toBeGreaterThan(0);
    expect(root.querySelectorAll('.page')).toHaveLength(5);
    expect((q(root, C.pageInput) as HTMLInputElement).value).toBe('3');
    expect(q(root, C.pageCount)?.textContent).toBe('of 5');
  });

  it('draws the toolbar from the items: no print or export, custom items with id and classes', async () => {
    const { root } = await open(await numberedPdf(2));
    const classes = [...q(root, C.toolbar)!.children].map((child) => child.classList[child.classList.length - 1] ?? '');
    expect(classes).toEqual([C.thumbnailsButton, C.outlineButton, C.pagerExpanded, C.zoomButton, 'bookmark-count-2', C.spacer, C.searchButton]);
    const custom = root.querySelector<HTMLElement>('[data-item-id="favorite"]')!;
    expect(custom.title).toBe('Add to favorites');
    expect(custom.classList.contains('bookmark-count')).toBe(true);
    expect(custom.querySelector('svg')).not.toBeNull();
  });

  it('reports page moves by the pager and by the view state, and presses on a page', async () => {
    const { instance, root } = await open(await numberedPdf(4));
    const pages: number[] = [];
    const presses: number[] = [];
    instance.addEventListener('viewState.currentPageIndex.change', (index) => pages.push(index));
    instance.addEventListener('page.press', ({ pageIndex }) => presses.push(pageIndex));

    q(root, C.nextPage)!.click();
    await expect.poll(() => pages).toEqual([1]);
    instance.setViewState((state) => state.set('currentPageIndex', 3));
    await expect.poll(() => pages).toEqual([1, 3]);
    expect(instance.viewState.currentPageIndex).toBe(3);
    expect((q(root, C.nextPage) as HTMLButtonElement).disabled).toBe(true);

    root.querySelector<HTMLElement>('.page[data-page-number="4"]')!.click();
    expect(presses).toEqual([3]);
  });

  it('finds text and moves to the page that holds it', async () => {
    const { instance, root } = await open(await numberedPdf(6, { texts: { 4: 'Bremsprobe vor Abfahrt' } }));
    q(root, C.searchButton)!.click();
    const input = q(root, C.searchInput) as HTMLInputElement;
    expect(q(root, C.search)!.hidden).toBe(false);
    input.value = 'bremsprobe';
    input.dispatchEvent(new Event('input'));
    await expect.poll(() => q(root, C.searchCount)?.textContent, { timeout: 10000 }).toBe('1 of 1');
    await expect.poll(() => instance.viewState.currentPageIndex, { timeout: 10000 }).toBe(4);
  });

  it('opens the thumbnail sidebar, hides the toolbar and switches its labels with the locale', async () => {
    const { instance, root } = await open(await numberedPdf(3));
    q(root, C.thumbnailsButton)!.click();
    expect(instance.viewState.sidebarMode).toBe('THUMBNAILS');
    expect(root.querySelectorAll(`.${C.thumbnail}`)).toHaveLength(3);
    await expect.poll(() => root.querySelectorAll(`.${C.thumbnailCanvas}`).length, { timeout: 10000 }).toBeGreaterThan(0);
    root.querySelectorAll<HTMLElement>(`.${C.thumbnail}`)[2].click();
    await expect.poll(() => instance.viewState.currentPageIndex).toBe(2);
    expect(root.querySelectorAll(`.${C.thumbnailSelected}`)).toHaveLength(1);

    instance.setViewState((state) => state.set('showToolbar', false).set('sidebarMode', null));
    expect(getComputedStyle(q(root, C.toolbar)!).display).toBe('none');
    expect(q(root, C.sidebar)!.hidden).toBe(true);

    await instance.setLocale('de');
    expect(q(root, C.thumbnailsButton)!.title).toBe('Miniaturansichten');
    expect(q(root, C.pageCount)?.textContent).toBe('von 3');
  });

  it('keeps printing, export and editing off whatever the view state asks', async () => {
    const { instance } = await open(await numberedPdf(1));
    instance.setViewState((state) => state.set('allowPrinting', true).set('allowExport', true).set('readOnly', false));
    expect([instance.viewState.allowPrinting, instance.viewState.allowExport, instance.viewState.readOnly]).toEqual([false, false, true]);
  });

  it('opens external links in a new browsing context, never in the client', async () => {
    const { root } = await open(await numberedPdf(1, { link: 'https://example.test/regeln' }));
    await expect.poll(() => root.querySelector<HTMLAnchorElement>('.annotationLayer a'), { timeout: 10000 }).not.toBeNull();
    const link = root.querySelector<HTMLAnchorElement>('.annotationLayer a')!;
    expect(link.href).toBe('https://example.test/regeln');
    expect(link.target).toBe('_blank');
  });

  it.each([
    ['garbage', new TextEncoder().encode('not a pdf at all')],
    ['a truncated file', null],
  ])('rejects %s and leaves the container empty', async (_name, bytes) => {
    const data = bytes ?? (await numberedPdf(3)).slice(0, 400);
    await expect(open(data)).rejects.toBeTruthy();
    expect(document.getElementById('pdf-test')!.children).toHaveLength(0);
    document.getElementById('pdf-test')!.remove();
    const { instance } = await open(await numberedPdf(2));
    expect(instance.totalPageCount).toBe(2);
  });

  it.each([
    ['a cap of about two pages keeps only the pages around the current one', 8 * 1024 * 1024, (drawn: number) => drawn <= 4],
    ['the full cap keeps the pages visited', 256 * 1024 * 1024, (drawn: number) => drawn > 4],
  ])('%s', async (_name, cap, holds) => {
    const { instance, root } = await open(await numberedPdf(12), { pageCacheSizeInBytes: cap });
    for (let page = 0; page < 9; page++) {
      instance.setViewState((state) => state.set('currentPageIndex', page));
      await expect
        .poll(() => [...root.querySelectorAll('.page')].map((p) => `${(p as HTMLElement).dataset['pageNumber']}:${p.querySelector('canvas') ? 'c' : '-'}:${(p as HTMLElement).dataset['loaded'] ?? ''}`).join(' '), { timeout: 5000, message: `page ${page + 1}` })
        .toContain(`${page + 1}:c`);
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(holds(root.querySelectorAll('.page canvas').length)).toBe(true);
  });

  it('unloads by container and by instance', async () => {
    const { instance, root } = await open(await numberedPdf(1));
    expect(kit.unload(instance)).toBe(true);
    expect(root.children).toHaveLength(0);
    expect(kit.unload('#pdf-test')).toBe(false);
  });
});
