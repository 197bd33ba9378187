import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { TranslocoService } from '@jsverse/transloco';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { catalogueUrl } from './text-catalogue.loader';
import { TEST_CATALOGUES, provideTestTexts } from '../../testing/test-texts';
import { provideTexts } from './texts.providers';

function startTexts(deviceLanguage = 'en-US') {
  vi.spyOn(navigator, 'language', 'get').mockReturnValue(deviceLanguage);
  // The service reports failed loads on the console in development builds.
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting(), ...provideTexts()] });
  return { texts: TestBed.inject(TranslocoService), http: TestBed.inject(HttpTestingController) };
}

const notFound = { status: 404, statusText: 'Not Found' };

function failThreeTimes(http: HttpTestingController, url: string) {
  for (let attempt = 1; attempt <= 3; attempt++) {
    http.expectOne(url, `attempt ${attempt}`).flush('missing', notFound);
  }
}

describe('the language service', () => {
  afterEach(() => {
    TestBed.inject(HttpTestingController, null, { optional: true })?.verify();
    vi.restoreAllMocks();
  });

  it.each([
    { device: 'de', active: 'de' },
    { device: 'de-CH', active: 'de' },
    { device: 'gsw', active: 'de' },
    { device: 'fr', active: 'en' },
    { device: 'en-GB', active: 'en' },
  ])('starts in $active on a device speaking $device', ({ device, active }) => {
    const { texts } = startTexts(device);
    expect(texts.getActiveLang()).toBe(active);
  });

  it('loads a catalogue from assets/i18n relative to the page base', () => {
    const { texts, http } = startTexts('de');
    const loaded = vi.fn();
    texts.load('de').subscribe(loaded);

    http.expectOne({ method: 'GET', url: 'assets/i18n/de.json' }).flush(TEST_CATALOGUES.de);
    expect(loaded).toHaveBeenCalledOnce();
    expect(texts.translate('genericButtons.close')).toBe('Schließen');
  });

  it('replaces a catalogue that fails three times by English, which becomes active; German can load later', () => {
    const { texts, http } = startTexts('de');
    texts.load('de').subscribe();

    failThreeTimes(http, 'assets/i18n/de.json');
    http.expectOne('assets/i18n/en.json').flush(TEST_CATALOGUES.en);
    expect(texts.getActiveLang()).toBe('en');
    expect(texts.translate('genericButtons.cancel')).toBe('Cancel');

    texts.setActiveLang('de');
    texts.load('de').subscribe();
    http.expectOne('assets/i18n/de.json').flush(TEST_CATALOGUES.de);
    expect(texts.getActiveLang()).toBe('de');
    expect(texts.translate('genericButtons.cancel')).toBe('Abbrechen');
  });

  it('answers a failed catalogue at once with an English one already loaded', () => {
    const { texts, http } = startTexts('de');
    texts.load('en').subscribe();
    http.expectOne('assets/i18n/en.json').flush(TEST_CATALOGUES.en);

    texts.load('de').subscribe();
    failThreeTimes(http, 'assets/i18n/de.json');
    expect(texts.getActiveLang()).toBe('en');
    expect(texts.translate('startup.loading')).toBe('Preparing local data…');
  });

  it('fails when English itself cannot load, and texts show their keys', () => {
    const { texts, http } = startTexts('en');
    const failed = vi.fn();
    texts.load('en').subscribe({ error: failed });

    failThreeTimes(http, 'assets/i18n/en.json');
    expect(failed).toHaveBeenCalledOnce();
    expect(texts.translate('genericButtons.ok')).toBe('genericButtons.ok');
  });
});

describe('texts', () => {
  function texts(lang: 'en' | 'de') {
    TestBed.configureTestingModule({ providers: provideTestTexts(lang) });
    return TestBed.inject(TranslocoService);
  }

  it.each([
    { lang: 'en' as const, key: 'no.such.text', shown: 'no.such.text' },
    { lang: 'de' as const, key: 'components.laFileValidity', shown: 'components.laFileValidity' },
    { lang: 'de' as const, key: 'closeApp.confirmMessage', shown: 'Möchten Sie Tamor|Link wirklich schließen?' },
  ])('$key in $lang shows "$shown"', ({ lang, key, shown }) => {
    expect(texts(lang).translate(key)).toBe(shown);
  });

  it('shows the key for an empty text', () => {
    const service = texts('en');
    service.setTranslationKey('genericButtons.ok', '', { lang: 'en' });
    expect(service.translate('genericButtons.ok')).toBe('genericButtons.ok');
  });

  it.each([
    { params: { count: 5 }, shown: '5 minutes ago' },
    { params: {}, shown: ' minutes ago' },
  ])('fills a placeholder with blanks inside the braces from $params', ({ params, shown }) => {
    expect(texts('en').translate('digitalOrderVelb.status.lastUpdatedMinutesAgo', params)).toBe(shown);
  });
});

describe('catalogueUrl', () => {
  it.each([
    { id: 'en', url: 'assets/i18n/en.json' },
    { id: 'de', url: 'assets/i18n/de.json' },
    { id: 'railwayKnowledge/de', url: 'assets/i18n/railway-knowledge/de.json' },
    { id: 'SyncReports.en', url: 'assets/i18n/sync-reports/en.json' },
  ])('$id is fetched from $url', ({ id, url }) => {
    expect(catalogueUrl(id)).toBe(url);
  });
});
