import { afterAll, beforeAll, describe, expect, it } from 'vitest';

// The viewer stylesheet as the PDF viewer hands it over, against the viewer's own classes.
let link: HTMLLinkElement;
beforeAll(async () => {
  link = Object.assign(document.createElement('link'), { rel: 'stylesheet', href: '/assets/nutrient/nutrient-pdf-viewer.css' });
  const loaded = new Promise((resolve, reject) => {
    link.onload = resolve;
    link.onerror = reject;
  });
  document.head.appendChild(link);
  await loaded;
});
afterAll(() => {
  link.remove();
  document.documentElement.classList.remove('ion-palette-dark');
  document.documentElement.style.removeProperty('--psdpdfkit-page-filter');
});

function badge(count: string) {
  const button = document.createElement('button');
  button.className = `tl-pdf-button bookmark-count bookmark-count-${count}`;
  Object.assign(button.style, { position: 'relative', width: '40px', height: '32px' });
  document.body.appendChild(button);
  const after = getComputedStyle(button, '::after');
  const result = { content: after.content, display: after.display, width: after.width, top: after.top, right: after.right, background: after.backgroundColor };
  button.remove();
  return result;
}

describe('PDF viewer stylesheet', () => {
  it.each([
    ['0', 'none'],
    ['1', 'none'],
    ['2', '"2"'],
    ['9', '"9"'],
    ['9p', '"9+"'],
  ])('badge of bookmark-count-%s shows %s', (count, content) => {
    const shown = badge(count);
    expect(shown.content).toBe(content);
    if (content !== 'none') expect([shown.width, shown.top, shown.right]).toEqual(['20px', '7px', '6px']);
    else expect(shown.display).toBe('none');
  });

  it('gives the badge its own colours in the dark palette', () => {
    const light = badge('3').background;
    document.documentElement.classList.add('ion-palette-dark');
    expect(badge('3').background).toBe('rgb(30, 136, 229)');
    document.documentElement.classList.remove('ion-palette-dark');
    expect(light).not.toBe('rgb(30, 136, 229)');
  });

  it('applies the page filter once to a page, and to thumbnails but not their labels', () => {
    document.documentElement.style.setProperty('--psdpdfkit-page-filter', 'invert(1) hue-rotate(-180deg)');
    const pages = Object.assign(document.createElement('div'), { className: 'tl-pdf-pages' });
    pages.innerHTML =
      '<div class="page"><div class="canvasWrapper"><canvas></canvas></div></div>' +
      '<button class="tl-pdf-thumbnail"><div class="tl-pdf-thumbnail-image"><canvas class="tl-pdf-thumbnail-canvas"></canvas></div><span class="tl-pdf-thumbnail-label">1</span></button>';
    document.body.appendChild(pages);
    const filter = (selector: string) => getComputedStyle(pages.querySelector(selector)!).filter;
    expect(filter('.page')).toBe('invert(1) hue-rotate(-180deg)');
    expect([filter('.canvasWrapper'), filter('.page canvas')]).toEqual(['none', 'none']);
    expect(filter('.tl-pdf-thumbnail-canvas')).toBe('invert(1) hue-rotate(-180deg)');
    expect(filter('.tl-pdf-thumbnail-label')).toBe('none');
    pages.remove();
  });
});
