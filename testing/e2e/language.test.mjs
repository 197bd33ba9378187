// The interface language comes from the device: the host hands the process locale to the
// webview, and the client picks German or English from it.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { inPage, startHost, waitFor } from './harness.mjs';

const LIMIT = { timeout: 120_000 };

const localeEnv = (locale) => ({ LANGUAGE: null, LC_ALL: null, LC_MESSAGES: null, LANG: locale });

// The placeholder page's two texts, once the catalogue has arrived (until then they show keys).
async function shownTexts(app) {
  return waitFor('the page texts', async () => {
    const texts = await app.driver.executeScript(
      `const text = (id) => document.getElementById(id)?.textContent.trim() ?? '';
       return { title: text('placeholder-title'), message: text('placeholder-message') };`,
    );
    return texts.title && !texts.title.startsWith('notImplementedPage.') ? texts : false;
  }, { alive: app.running });
}

describe('the start page speaks the device language', LIMIT, () => {
  const cases = [
    {
      locale: 'de_CH.UTF-8',
      deviceTag: 'de-CH',
      texts: { title: 'Noch nicht verfügbar', message: 'Diese Seite ist noch nicht verfügbar.' },
    },
    {
      locale: 'fr_FR.UTF-8',
      deviceTag: 'fr-FR',
      texts: { title: 'Not available yet', message: 'This page is not available yet.' },
    },
  ];
  for (const { locale, deviceTag, texts } of cases) {
    test(`${locale}: ${texts.title}`, async () => {
      const app = await startHost({ name: `language-${deviceTag}`, env: localeEnv(locale) });
      try {
        assert.equal(await app.driver.executeScript('return navigator.language'), deviceTag);
        assert.deepEqual(await shownTexts(app), texts);
        assert.equal(await app.driver.executeScript('return document.title'), 'Client');
      } finally {
        await app.stop();
      }
    });
  }
});

describe('the start page and its styles', LIMIT, () => {
  test('the interface font, the theme and the site icon come from the own scheme', async () => {
    const app = await startHost({ name: 'styles', env: localeEnv('de_DE.UTF-8') });
    try {
      const page = await inPage(
        app.driver,
        `await document.fonts.ready;
         const faces = await document.fonts.load('700 16px Pressura');
         const style = getComputedStyle(document.body);
         const icon = await fetch('/favicon.ico');
         const stylesheet = document.querySelector('link[rel=stylesheet]');
         return {
           boldFaces: faces.length,
           family: style.fontFamily.split(',')[0].replace(/["']/g, '').trim(),
           background: style.backgroundColor,
           userSelect: style.userSelect || style.webkitUserSelect,
           stylesheetMedia: stylesheet?.media,
           icon: { status: icon.status, type: icon.headers.get('content-type'), size: (await icon.arrayBuffer()).byteLength > 0 },
           ionicon: (await fetch('/svg/share-outline.svg')).status,
         };`,
      );
      assert.deepEqual(page, {
        boldFaces: 1,
        family: 'Pressura',
        background: 'rgb(244, 245, 248)',
        userSelect: 'none',
        stylesheetMedia: 'all',
        icon: { status: 200, type: 'image/vnd.microsoft.icon', size: true },
        ionicon: 200,
      });
    } finally {
      await app.stop();
    }
  });
});
