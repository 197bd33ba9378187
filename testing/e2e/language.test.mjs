// The interface language comes from the device: the host hands the process locale to the
// webview, and the client picks German or English from it.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { inPage, startHost, waitFor } from './harness.mjs';

const LIMIT = { timeout: 120_000 };

const localeEnv = (locale) => ({ LANGUAGE: null, LC_ALL: null, LC_MESSAGES: null, LANG: locale });

// A fresh device shows the server registration; its heading once the catalogue has arrived
// (until then it shows its key).
async function shownHeading(app) {
  return waitFor('the page heading', async () => {
    const heading = await app.driver.executeScript(
      `return document.querySelector('ion-router-outlet h1')?.textContent.trim() ?? '';`,
    );
    return heading && !heading.startsWith('loginForm.') ? heading : false;
  }, { alive: app.running });
}

describe('the start page speaks the device language', LIMIT, () => {
  const cases = [
    {
      locale: 'de_CH.UTF-8',
      deviceTag: 'de-CH',
      heading: 'Serverregistrierung (einmalig)',
    },
    {
      locale: 'fr_FR.UTF-8',
      deviceTag: 'fr-FR',
      heading: 'Server Registration (One-Time)',
    },
  ];
  for (const { locale, deviceTag, heading } of cases) {
    test(`${locale}: ${heading}`, async () => {
      const app = await startHost({ name: `language-${deviceTag}`, env: localeEnv(locale) });
      try {
        assert.equal(await app.driver.executeScript('return navigator.language'), deviceTag);
        assert.equal(await shownHeading(app), heading);
        assert.equal(await app.driver.executeScript('return document.title'), 'Login');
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
