import { TestBed } from '@angular/core/testing';
import { TranslocoService } from '@jsverse/transloco';
import { afterEach, describe, expect, it } from 'vitest';

import type { AppLanguage } from '../../core/i18n/languages';
import { provideTestTexts } from '../../testing/test-texts';
import type { SynchronizationProgress } from '../progress/progress-record';
import { type Translate, lastSyncAgeText, remainingTimeText, speedText, transferLine } from './sync-texts';

function texts(lang: AppLanguage): Translate {
  TestBed.configureTestingModule({ providers: provideTestTexts(lang) });
  const service = TestBed.inject(TranslocoService);
  return (key, params) => service.translate(key, params);
}

afterEach(() => TestBed.resetTestingModule());

const NOW = Date.UTC(2026, 2, 2, 12, 0);
const S = 1000;
const H = 3_600_000;

describe('the age of the last synchronisation', () => {
  it.each([
    { name: 'none', ago: undefined, en: 'No synchronization has taken place yet', de: 'Bisher keine Synchronisierung erfolgt' },
    { name: 'a time in the future', ago: -5 * S, en: 'just now', de: 'gerade eben' },
    { name: '59 seconds', ago: 59 * S, en: 'just now', de: 'gerade eben' },
    { name: '61 seconds', ago: 61 * S, en: '1 minute ago', de: 'vor 1 Minute' },
    { name: '59 minutes', ago: 59 * 60 * S, en: '59 minutes ago', de: 'vor 59 Minuten' },
    { name: 'an hour and a half', ago: 1.5 * H, en: '1 hour ago', de: 'vor 1 Stunde' },
    { name: '23 hours', ago: 23 * H, en: '23 hours ago', de: 'vor 23 Stunden' },
    { name: '25 hours', ago: 25 * H, en: '1 day ago', de: 'vor 1 Tag' },
    { name: '48 hours', ago: 48 * H, en: '2 days ago', de: 'vor 2 Tagen' },
  ])('reads $en for $name', ({ ago, en, de }) => {
    const last = ago === undefined ? undefined : NOW - ago;
    expect(lastSyncAgeText(texts('en'), last, NOW)).toBe(en);
    TestBed.resetTestingModule();
    expect(lastSyncAgeText(texts('de'), last, NOW)).toBe(de);
  });
});

describe('the remaining time', () => {
  it.each([
    { seconds: undefined, en: undefined, de: undefined },
    { seconds: NaN, en: undefined, de: undefined },
    { seconds: -1, en: undefined, de: undefined },
    { seconds: 0, en: '< 1 minute', de: '< 1 Minute' },
    { seconds: 59.9, en: '< 1 minute', de: '< 1 Minute' },
    { seconds: 60, en: '1 minute', de: '1 Minute' },
    { seconds: 61, en: '2 minutes', de: '2 Minuten' },
    { seconds: 3600, en: '60 minutes', de: '60 Minuten' },
    { seconds: 3601, en: '> 1 hour', de: '> 1 Stunde' },
    { seconds: Infinity, en: undefined, de: undefined },
  ])('for $seconds s reads $en', ({ seconds, en, de }) => {
    expect(remainingTimeText(texts('en'), seconds)).toBe(en);
    TestBed.resetTestingModule();
    expect(remainingTimeText(texts('de'), seconds)).toBe(de);
  });
});

describe('the speed', () => {
  it.each([
    { speed: 0, en: '0.00 KB/s', de: '0,00 KB/s' },
    { speed: 1536, en: '1.50 KB/s', de: '1,50 KB/s' },
    { speed: 1_048_575, en: '1,024.00 KB/s', de: '1.024,00 KB/s' },
    { speed: 1_048_576, en: '1.00 MB/s', de: '1,00 MB/s' },
    { speed: 2.5 * 1_048_576, en: '2.50 MB/s', de: '2,50 MB/s' },
    { speed: NaN, en: undefined, de: undefined },
    { speed: Infinity, en: undefined, de: undefined },
  ])('$speed bytes per second reads $en', ({ speed, en, de }) => {
    expect([speedText(speed, 'en'), speedText(speed, 'de')]).toEqual([en, de]);
  });
});

describe('the transfer line', () => {
  const progress = (fields: Partial<SynchronizationProgress>): SynchronizationProgress => ({
    taskDescription: 'syncTask.DocumentDownloadTask',
    totalFileCount: 10,
    currentFileCount: 3,
    totalByteCount: 0,
    currentByteCount: 0,
    currentFileLabel: 'a.pdf',
    currentFilePercentage: 0,
    downloadSpeed: 0,
    timeRemaining: undefined,
    ...fields,
  });
  it.each([
    {
      name: 'a byte total',
      fields: { totalByteCount: 4_194_304, currentByteCount: 1_048_576, currentFilePercentage: 25, downloadSpeed: 524_288, timeRemaining: 6 },
      en: '25.0 % (1.00 MB/4.00 MB) | 512.00 KB/s | < 1 minute',
      de: '25,0 % (1,00 MB/4,00 MB) | 512,00 KB/s | < 1 Minute',
    },
    {
      name: 'a byte total without a remaining time',
      fields: { totalByteCount: 3000, currentByteCount: 1000, currentFilePercentage: 33.3 },
      en: '33.3 % (1,000.00 Bytes/2.93 KB) | 0.00 KB/s',
      de: '33,3 % (1.000,00 Bytes/2,93 KB) | 0,00 KB/s',
    },
    {
      name: 'no byte total (a manifest without a size)',
      fields: { currentByteCount: 2048, downloadSpeed: 2048, timeRemaining: 30 },
      en: '2.00 KB | 2.00 KB/s',
      de: '2,00 KB | 2,00 KB/s',
    },
    { name: 'no bytes at all', fields: {}, en: undefined, de: undefined },
    {
      name: 'numbers that are not finite',
      fields: { totalByteCount: 1000, currentByteCount: NaN, currentFilePercentage: NaN, downloadSpeed: Infinity, timeRemaining: NaN },
      en: '0.00 Bytes',
      de: '0,00 Bytes',
    },
  ])('with $name reads $en', ({ fields, en, de }) => {
    expect(transferLine(texts('en'), progress(fields), 'en')).toBe(en);
    TestBed.resetTestingModule();
    expect(transferLine(texts('de'), progress(fields), 'de')).toBe(de);
  });
});
