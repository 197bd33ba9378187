import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { CountingButtonComponent, provideHeaderWorld, renderHeaderPage } from './page-header.test-fixture';

beforeEach(() => {
  CountingButtonComponent.created = [];
});

afterEach(() => {
  document.querySelectorAll('test-header-page, ion-popover, ion-menu, #header-menu-content').forEach((element) => element.remove());
});

/** The menu button hides itself unless a menu exists. */
function addSideMenu() {
  const content = document.createElement('div');
  content.id = 'header-menu-content';
  const menu = document.createElement('ion-menu');
  menu.setAttribute('content-id', content.id);
  document.body.append(menu, content);
}

/** The primary colour as the browser resolves it. */
function primaryColour(): string {
  const probe = document.createElement('span');
  probe.style.color = 'var(--ion-color-primary)';
  document.body.appendChild(probe);
  const colour = getComputedStyle(probe).color;
  probe.remove();
  return colour;
}

async function layoutPage(options: Parameters<typeof renderHeaderPage>[0], world: Parameters<typeof provideHeaderWorld>[0]) {
  const state = provideHeaderWorld(world);
  const rendered = await renderHeaderPage(options, true);
  const host = rendered.page;
  host.style.display = 'block';
  // Sets the width the bar itself gets, whatever the toolbar's own padding.
  const setBarWidth = async (width: number) => {
    host.style.width = '2000px';
    await expect.poll(() => rendered.bar().getBoundingClientRect().width).toBeGreaterThan(1000);
    const padding = 2000 - rendered.bar().getBoundingClientRect().width;
    host.style.width = `${width + padding}px`;
    await expect.poll(() => Math.round(rendered.bar().getBoundingClientRect().width)).toBe(width);
    await rendered.fixture.whenStable();
  };
  const folded = () => !!rendered.bar().querySelector('.page-header-more-button');
  const inBar = () => rendered.bar().querySelector('.counting-button') !== null;
  const paletteWidth = () => rendered.bar().querySelector('.page-header-palette-button')!.getBoundingClientRect().width;
  return { ...rendered, state, setBarWidth, folded, inBar, paletteWidth };
}

describe('PageHeaderComponent layout', () => {
  it('is 48 px plus the top inset high, the row 32 px with 16 px below', async () => {
    const { page, bar, setBarWidth } = await layoutPage({ ends: ['a'] }, {});
    await setBarWidth(1000);
    const toolbar = page.querySelector('ion-toolbar')!.getBoundingClientRect();
    const row = bar().getBoundingClientRect();

    expect(toolbar.height).toBe(48 + 16);
    expect(row.height).toBe(32);
    expect(toolbar.bottom - row.bottom).toBe(16);
  });

  it('folds end buttons needing 600 px in a 500 px bar and shows them with labels in the pop-over, the same instance throughout', async () => {
    const { fixture, setBarWidth, folded, inBar } = await layoutPage({ ends: ['wide'], endWidth: 600 }, { user: null });
    await setBarWidth(1000);
    await expect.poll(folded).toBe(false);
    expect(inBar()).toBe(true);

    await setBarWidth(500);
    await expect.poll(folded).toBe(true);
    expect(inBar()).toBe(false);

    document.querySelector<HTMLElement>('.page-header-more-button')!.click();
    await expect.poll(() => document.querySelector('.page-header-popover-column .counting-button')).not.toBeNull();
    await expect.poll(() => document.querySelector('.page-header-popover-column .label')).not.toBeNull();

    await setBarWidth(1000);
    await expect.poll(folded).toBe(false);
    await expect.poll(inBar).toBe(true);
    await fixture.whenStable();
    expect(document.querySelector('.counting-button .label')).toBeNull();
    expect(CountingButtonComponent.created).toEqual(['wide']);
  });

  it('counts the offline marker into the width the right area needs', async () => {
    const { fixture, state, setBarWidth, folded, paletteWidth } = await layoutPage({ ends: ['a'], endWidth: 300 }, { user: null });
    await setBarWidth(1000);
    // Room for the buttons and the palette button, not for a second button of that size.
    await setBarWidth(Math.round(300 + paletteWidth() * 1.5 + 50));
    await expect.poll(folded).toBe(false);

    state.online.set(false);
    await fixture.whenStable();
    await expect.poll(folded).toBe(true);

    state.online.set(true);
    await fixture.whenStable();
    await expect.poll(folded).toBe(false);
  });

  it('counts the left area: start buttons 8 px apart', async () => {
    const { page, bar, setBarWidth } = await layoutPage({ start: true, ends: ['a'] }, { user: null });
    await setBarWidth(1000);
    const start = bar().querySelector('.page-header-start-buttons')!;

    expect(getComputedStyle(start).columnGap).toBe('8px');
    expect(page.querySelector('.page-header-left')!.getBoundingClientRect().width).toBeGreaterThan(0);
  });

  it('shows the menu and palette icons 24 × 24 px in the primary colour', async () => {
    addSideMenu();
    const { page, bar, setBarWidth } = await layoutPage({ ends: ['a'] }, {});
    await setBarWidth(1000);
    const menuButton = page.querySelector('ion-menu-button')!;
    await expect.poll(() => menuButton.getBoundingClientRect().width).toBeGreaterThan(0);
    const icons = {
      menu: menuButton.shadowRoot!.querySelector('ion-icon')!,
      palette: bar().querySelector('.page-header-palette-button ion-icon')!,
    };
    const looks = (icon: Element) => {
      const box = icon.getBoundingClientRect();
      return { width: box.width, height: box.height, colour: getComputedStyle(icon).color };
    };
    const expected = { width: 24, height: 24, colour: primaryColour() };

    expect({ menu: looks(icons.menu), palette: looks(icons.palette) }).toEqual({ menu: expected, palette: expected });
  });
});
