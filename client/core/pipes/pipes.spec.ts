import { registerLocaleData } from '@angular/common';
import localeDe from '@angular/common/locales/de';
import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { TranslocoService } from '@jsverse/transloco';
import { beforeAll, describe, expect, it } from 'vitest';

import { provideTestTexts } from '../../testing/test-texts';
import {
  DisplayNameSource,
  DocFileDisplayNamePipe,
  TitleRecord,
  TranslatableTitlePipe,
  docFileDisplayName,
  formatDurationTime,
  formatFileSize,
  highlightSearchTerm,
  initialsOf,
} from './index';

describe('fileSize', () => {
  beforeAll(() => registerLocaleData(localeDe, 'de'));

  it.each([
    { bytes: 0, locale: 'en', digits: undefined, shown: '0 Bytes' },
    { bytes: 0, locale: 'en', digits: '1.2-2', shown: '0.00 Bytes' },
    { bytes: 1023, locale: 'en', digits: undefined, shown: '1,023 Bytes' },
    { bytes: 1024, locale: 'en', digits: undefined, shown: '1 KB' },
    { bytes: 1536, locale: 'en', digits: undefined, shown: '1.5 KB' },
    { bytes: 1536, locale: 'de', digits: undefined, shown: '1,5 KB' },
    { bytes: 1_048_576, locale: 'en', digits: undefined, shown: '1 MB' },
    { bytes: 1_572_864, locale: 'en', digits: '1.2-2', shown: '1.50 MB' },
    { bytes: 1_234_567, locale: 'de', digits: undefined, shown: '1,18 MB' },
    { bytes: 1000, locale: 'de', digits: '1.2-2', shown: '1.000,00 Bytes' },
    { bytes: 1024 ** 5 - 1, locale: 'en', digits: '1.0-0', shown: '1,024 TB' },
    { bytes: 2 / 3, locale: 'en', digits: undefined, shown: '0.67 Bytes' },
  ])('$bytes bytes in $locale with $digits: $shown', ({ bytes, locale, digits, shown }) => {
    expect(formatFileSize(bytes, locale, digits)).toBe(shown);
  });
});

describe('initials', () => {
  it.each([
    { name: '  anna   maria\tberg ', initials: 'AB' },
    { name: 'x', initials: 'X' },
    { name: 'Élise', initials: 'É' },
    { name: '   ', initials: '' },
    { name: '', initials: '' },
    { name: null, initials: '' },
    { name: undefined, initials: '' },
  ])('$name gives "$initials"', ({ name, initials }) => {
    expect(initialsOf(name)).toBe(initials);
  });
});

describe('durationTime', () => {
  it.each([
    { ms: 3_723_000, shown: '01:02´03' },
    { ms: 3_723_999, shown: '01:02´03' },
    { ms: 59_999, shown: '00:00´59' },
    { ms: 360_000_000, shown: '100:00´00' },
    { ms: 0, shown: '00:00´00' },
    { ms: -5, shown: '00:00´00' },
    { ms: Number.NaN, shown: '00:00´00' },
    { ms: Number.POSITIVE_INFINITY, shown: '00:00´00' },
    { ms: '5000', shown: '00:00´00' },
    { ms: null, shown: '00:00´00' },
  ])('$ms ms: $shown', ({ ms, shown }) => {
    expect(formatDurationTime(ms)).toBe(shown);
  });
});

describe('highlightSearchTerm', () => {
  it.each([
    { text: 'Fahrplan A+B', term: 'a+b', markup: 'Fahrplan <mark>A+B</mark>' },
    { text: 'Plan plan PLAN', term: ' plan ', markup: '<mark>Plan</mark> <mark>plan</mark> <mark>PLAN</mark>' },
    { text: 'Größe GRÖSSE größe', term: 'GRÖ', markup: '<mark>Grö</mark>ße <mark>GRÖ</mark>SSE <mark>grö</mark>ße' },
    { text: 'a.b axb', term: '.', markup: 'a<mark>.</mark>b axb' },
    { text: 'Datei (1)', term: '(1)', markup: 'Datei <mark>(1)</mark>' },
    // Server texts are plain text: markup in them is shown, never run.
    { text: '<img src=x onerror=alert(1)>', term: 'img', markup: '&lt;<mark>img</mark> src=x onerror=alert(1)&gt;' },
    { text: 'A & B amp', term: 'amp', markup: 'A &amp; B <mark>amp</mark>' },
    { text: 'Tom & "Jerry"', term: '&', markup: 'Tom <mark>&amp;</mark> &quot;Jerry&quot;' },
    { text: "It's <b>", term: '', markup: 'It&#39;s &lt;b&gt;' },
    { text: 'Plan', term: '   ', markup: 'Plan' },
    { text: 'Plan', term: null, markup: 'Plan' },
    { text: 'Plan', term: 'xyz', markup: 'Plan' },
    { text: null, term: 'a', markup: '' },
  ])('"$text" with "$term"', ({ text, term, markup }) => {
    expect(highlightSearchTerm(text, term)).toBe(markup);
  });
});

describe('docFileDisplayName', () => {
  const translate = (key: string) => `[${key}]`;

  it.each<{ entry: DisplayNameSource | null; shown: string }>([
    { entry: null, shown: '' },
    { entry: { fileType: 'dir', title: '  Weisungen ', name: 'w' }, shown: 'Weisungen' },
    { entry: { fileType: 'dir', title: '   ', name: 'Plan.2024.pdf' }, shown: 'Plan.2024.pdf' },
    { entry: { fileType: 'dir', title: 'laFileValidity.today', name: 'x' }, shown: 'laFileValidity.today' },
    { entry: { fileType: 'pdf', title: 'laFileValidity.today', name: 'x.pdf' }, shown: '[components.laFileValidity.today]' },
    { entry: { fileType: 'pdf', title: ' Fahrplan ', name: 'x.pdf' }, shown: 'Fahrplan' },
    { entry: { fileType: 'pdf', title: '  ', name: 'Plan.2024.pdf' }, shown: 'Plan.2024' },
    { entry: { fileType: 'pdf', title: null, name: '.pdf' }, shown: '' },
    { entry: { fileType: 'pdf', title: '', name: 'Plan.' }, shown: 'Plan.' },
    { entry: { fileType: 'pdf', title: '', name: 'Plan' }, shown: 'Plan' },
    { entry: { fileType: 'pdf' }, shown: '' },
  ])('$entry', ({ entry, shown }) => {
    expect(docFileDisplayName(entry, translate)).toBe(shown);
  });
});

@Component({
  selector: 'client-test-host',
  imports: [TranslatableTitlePipe, DocFileDisplayNamePipe],
  template: `<span id="title">{{ title() | translatableTitle }}</span>
    <span id="entry">{{ entry() | docFileDisplayName }}</span>`,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class LanguageHostComponent {
  readonly title = signal<TitleRecord>({ de: 'Fahrpläne', en: 'Schedules' });
  readonly entry = signal<DisplayNameSource>({ fileType: 'pdf', title: 'laFileValidity.today', name: 'a.pdf' });
}

describe('pipes that follow the active language', () => {
  async function render(lang: 'en' | 'de') {
    TestBed.configureTestingModule({ providers: provideTestTexts(lang) });
    const fixture = TestBed.createComponent(LanguageHostComponent);
    await fixture.whenStable();
    const text = (id: string) => (fixture.nativeElement as HTMLElement).querySelector(`#${id}`)?.textContent;
    return { fixture, text, texts: TestBed.inject(TranslocoService) };
  }

  it('re-render on a language switch, without new inputs', async () => {
    const { fixture, text, texts } = await render('en');
    expect([text('title'), text('entry')]).toEqual(['Schedules', 'Today']);

    texts.setActiveLang('de');
    await fixture.whenStable();
    expect([text('title'), text('entry')]).toEqual(['Fahrpläne', 'Heute']);

    texts.setActiveLang('en');
    await fixture.whenStable();
    expect([text('title'), text('entry')]).toEqual(['Schedules', 'Today']);
  });

  it.each<{ title: TitleRecord; lang: 'en' | 'de'; shown: string }>([
    { title: { de: 'Nur deutsch' }, lang: 'de', shown: 'Nur deutsch' },
    { title: { de: 'Nur deutsch' }, lang: 'en', shown: '' },
    { title: { de: null, en: 'English' }, lang: 'de', shown: 'English' },
    { title: { de: '', en: 'English' }, lang: 'de', shown: '' },
    { title: { en: 'English' }, lang: 'de', shown: 'English' },
  ])('translatableTitle of $title in $lang: "$shown"', async ({ title, lang, shown }) => {
    const { fixture, text } = await render(lang);
    fixture.componentInstance.title.set(title);
    await fixture.whenStable();
    expect(text('title')).toBe(shown);
  });
});
