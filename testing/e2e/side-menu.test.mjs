// The side menu in the real program: collapsed at start, expanded by its toggle, and its scroll
// arrows following the real layout of the entry list. Screenshots go to testing/.state/e2e.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { By } from 'selenium-webdriver';

import { startHost, waitFor } from './harness.mjs';
import { seedAndReload, seededIdentity, seededUser } from './seed.mjs';

const LIMIT = { timeout: 180_000 };
const run = promisify(execFile);

/** What the menu shows right now, measured in the page. */
async function menuState(app) {
  return app.driver.executeScript(`
    const menu = document.querySelector('tamorlink-ui-components-side-menu ion-menu');
    const area = document.querySelector('tamorlink-ui-components-side-menu-items .scroll-area');
    const visible = (selector) => document.querySelector(selector)?.classList.contains('visible') ?? null;
    const toggle = document.querySelector('#side-menu-toggle ion-icon');
    const opacity = (el) => (el ? Number(getComputedStyle(el).opacity) : null);
    return {
      path: location.pathname,
      modeClasses: [...document.body.classList].filter((c) => /^menu-(expanded|collapsed|overlay)$/.test(c)),
      menuWidth: menu ? Math.round(menu.getBoundingClientRect().width) : null,
      toggleIcon: toggle?.src ?? null,
      sections: [...document.querySelectorAll('tamorlink-ui-components-side-menu-items tamorlink-ui-components-side-menu-section')]
        .map((s) => s.textContent.trim()),
      sectionHeights: [...document.querySelectorAll('tamorlink-ui-components-side-menu-items tamorlink-ui-components-side-menu-section')]
        .map((s) => Math.round(s.getBoundingClientRect().height)),
      entries: [...document.querySelectorAll('tamorlink-ui-components-side-menu-items .scroll-area ion-label')].map((l) => l.textContent.trim()),
      labelOpacity: opacity(document.querySelector('tamorlink-ui-components-side-menu-items ion-label')),
      email: document.querySelector('#user-email')?.textContent ?? null,
      scroll: area ? { top: Math.round(area.scrollTop), height: area.clientHeight, content: area.scrollHeight } : null,
      upArrow: visible('tamorlink-ui-components-side-menu-items .up-arrow .arrow-button'),
      downArrow: visible('tamorlink-ui-components-side-menu .down-arrow .arrow-button'),
      fades: document.querySelector('tamorlink-ui-components-side-menu-items .scroll-frame')?.className ?? null,
      masked: area ? getComputedStyle(area).webkitMaskImage !== 'none' : null,
    };`);
}

const settled = (app, what, check) =>
  waitFor(what, async () => {
    const state = await menuState(app);
    return check(state) ? state : false;
  }, { alive: app.running });

describe('the side menu of a logged-in user', LIMIT, () => {
  let app;
  before(async () => {
    app = await startHost({ name: 'side-menu' });
    await app.invoke('plugin:window|set_fullscreen', { label: 'main', value: false });
    await waitFor('the window to leave full screen', async () => {
      const inner = await app.invoke('plugin:window|inner_size', { label: 'main' });
      return inner.value?.width === 1400 && inner.value?.height === 900;
    });
    await seedAndReload(app, seededUser({ syncDevice: { lastSyncTime: '2026-03-01T08:00:00Z' } }), {
      path: '/home',
      perUser: { 'remote-identity': seededIdentity() },
    });
  });
  after(() => app?.stop());

  test('starts collapsed, with the open-menu toggle and the headings folded away', async () => {
    const state = await settled(app, 'the collapsed menu', (s) => s.path === '/home' && s.menuWidth === 56 && s.sections.length === 4 && s.labelOpacity === 0);
    assert.deepEqual(state.modeClasses, ['menu-collapsed']);
    assert.match(state.toggleIcon, /\/assets\/k3v3-icons\/open-menu-outline\.svg$/);
    assert.deepEqual(state.sectionHeights, [0, 0, 0, 0]);
    assert.equal(state.email, 'erika@tamor-sync.test');
    await app.screenshot('side-menu-collapsed-1400x900.png');
  });

  test('the toggle expands it to 272 px with the groups in menu order', async () => {
    await app.driver.findElement(By.css('#side-menu-toggle')).click();
    const state = await settled(app, 'the expanded menu', (s) => s.menuWidth === 272 && s.labelOpacity === 1 && s.sectionHeights.every((h) => h === 36));
    assert.deepEqual(state.modeClasses, ['menu-expanded']);
    assert.match(state.toggleIcon, /close-menu-outline\.svg$/);
    assert.deepEqual(state.sections, ['Driving', 'Quick Access', 'Documents', 'Document']);
    assert.deepEqual(state.entries, [
      'Digital Instruction VLB',
      'Record a trip',
      state.entries[2], // the driver advisory carries the infrastructure company's name
      'To confirm',
      'La-Documents',
      'Work folders',
      'Favorites',
      'Knowledge',
      'Websites',
      'Routeknowledge',
      'Forms',
    ]);
    assert.match(state.entries[2], /^DAS /);
    // At 900 px the whole list fits: no arrow, no fade.
    assert.deepEqual([state.upArrow, state.downArrow, state.fades, state.masked], [false, false, 'scroll-frame', false]);
    await app.screenshot('side-menu-expanded-1400x900.png');
  });

  test('a window too low for the list shows the arrows, which scroll to either end', async () => {
    await run('xdotool', ['windowsize', await app.windowId(), '1400', '700']);
    let state = await settled(app, 'the list to overflow', (s) => s.scroll && s.scroll.content > s.scroll.height && s.downArrow);
    assert.deepEqual([state.scroll.top, state.upArrow, state.downArrow], [0, false, true]);
    assert.match(state.fades, /fade-bottom/);
    assert.doesNotMatch(state.fades, /fade-top/);
    assert.equal(state.masked, true);
    await app.screenshot('side-menu-overflowing-1400x700.png');

    await app.driver.findElement(By.css('tamorlink-ui-components-side-menu .down-arrow .arrow-button')).click();
    state = await settled(app, 'the list at its bottom', (s) => s.upArrow && !s.downArrow);
    assert.equal(state.scroll.top + state.scroll.height >= state.scroll.content - 1, true);
    assert.match(state.fades, /fade-top/);

    await app.driver.findElement(By.css('tamorlink-ui-components-side-menu-items .up-arrow .arrow-button')).click();
    state = await settled(app, 'the list at its top', (s) => !s.upArrow && s.downArrow);
    assert.equal(state.scroll.top, 0);

    // One pixel short of the end already counts as the bottom.
    await app.driver.executeScript(`
      const area = document.querySelector('tamorlink-ui-components-side-menu-items .scroll-area');
      area.scrollTop = area.scrollHeight - area.clientHeight - 1;`);
    state = await settled(app, 'the list one pixel above its end', (s) => s.scroll.top > 0 && !s.downArrow);
    assert.equal(state.scroll.content - state.scroll.height - state.scroll.top, 1);
  });

  test('collapsing again keeps the arrows in step with the changed list height', async () => {
    await app.driver.executeScript(`document.querySelector('tamorlink-ui-components-side-menu-items .scroll-area').scrollTop = 0;`);
    await app.driver.findElement(By.css('#side-menu-toggle')).click();
    const state = await settled(app, 'the collapsed, overflowing menu', (s) => s.menuWidth === 56 && s.labelOpacity === 0 && s.sectionHeights.every((h) => h === 0));
    const overflowing = state.scroll.content > state.scroll.height + 1;
    assert.equal(state.downArrow, overflowing);
    await app.screenshot('side-menu-collapsed-1400x700.png');
  });
});
