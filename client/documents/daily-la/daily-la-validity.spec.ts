import { describe, expect, it } from 'vitest';

import type { FileEntry } from '../catalogue/file-entry';
import { dailyLaFolderStatus, dailyLaValidityTitles } from './daily-la-validity';

const ALMANAC = 'la-almanac';
const folder = (name: string): FileEntry => ({ uuid: `f-${name}`, parentUuid: ALMANAC, name, fileType: 'dir', path: `/${name}/` });
const file = (region: string, name: string): FileEntry => ({
  uuid: `${region}/${name}`,
  parentUuid: `f-${region}`,
  name,
  title: 'server title',
  fileType: 'pdf',
});

/** The title each file gets in its region on the given local day. */
function titles(region: string, names: string[], day: Date) {
  const entries = [folder(region), ...names.map((name) => file(region, name))];
  const result = dailyLaValidityTitles(ALMANAC, entries, day);
  return Object.fromEntries(result.slice(1).map((entry) => [entry.name, entry.title]));
}

const march5 = new Date(2024, 2, 5, 9, 30);

describe('daily La validity titles', () => {
  it.each([
    { region: 'Nord', name: '2024-03-04_x.pdf', day: march5, title: 'laFileValidity.yesterday' },
    { region: 'Nord', name: '2024-03-05_x.pdf', day: march5, title: 'laFileValidity.today' },
    { region: 'Nord', name: '2024-03-06_x.pdf', day: march5, title: 'laFileValidity.tomorrow' },
    { region: 'Nord', name: '2024-03-08_x.pdf', day: march5, title: 'server title' },
    { region: 'Süd', name: '2024-03-05_x.PDF', day: march5, title: 'server title' },
    { region: 'Su\u0308d', name: '2024-03-05_x.pdf', day: march5, title: 'laFileValidity.today' },
    { region: 'Lindbahn', name: '2024-02-30_x.pdf', day: new Date(2024, 2, 1), title: 'server title' },
    { region: 'Mitte', name: '2024-02-29_x.pdf', day: new Date(2024, 2, 1), title: 'laFileValidity.yesterday' },
    { region: 'RVX', name: '240305 x.pdf', day: march5, title: 'laFileValidity.today' },
    { region: 'RVX', name: '240305_x.pdf', day: march5, title: 'server title' },
    { region: 'RVX', name: '230229 x.pdf', day: new Date(2023, 2, 1), title: 'server title' },
    { region: 'NL', name: 'La 20240305 x.pdf', day: march5, title: 'laFileValidity.today' },
    { region: 'NL', name: 'La 2024wk10 x.pdf', day: march5, title: 'laFileValidity.currentWeek' },
    { region: 'NL', name: 'La 2024wk09 x.pdf', day: march5, title: 'laFileValidity.previousWeek' },
    { region: 'NL', name: 'La 2024wk11 x.pdf', day: march5, title: 'laFileValidity.nextWeek' },
    { region: 'NL', name: 'La 2025wk01 x.pdf', day: new Date(2024, 11, 30), title: 'laFileValidity.currentWeek' },
    { region: 'NL', name: 'La 2024wk53 x.pdf', day: new Date(2024, 11, 30), title: 'server title' },
    { region: 'NL', name: 'La 2026wk53 x.pdf', day: new Date(2027, 0, 1), title: 'laFileValidity.currentWeek' },
    { region: 'NL', name: 'La 2024wk13 x.pdf', day: new Date(2024, 2, 31, 23, 30), title: 'laFileValidity.currentWeek' },
    { region: 'Ost', name: '2024-03-31_x.pdf', day: new Date(2024, 2, 31, 12), title: 'laFileValidity.today' },
    { region: 'Ost', name: '2024-04-01_x.pdf', day: new Date(2024, 2, 31, 23, 59), title: 'laFileValidity.tomorrow' },
    { region: 'Ost', name: '2024-10-26_x.pdf', day: new Date(2024, 9, 27, 0, 30), title: 'laFileValidity.yesterday' },
    { region: 'Other', name: '2024-03-05_x.pdf', day: march5, title: 'server title' },
  ])('$region: $name on $day is $title', ({ region, name, day, title }) => {
    expect(titles(region, [name], day)[name]).toBe(title);
  });

  it('titles the CZ issues around today and gives their periods', () => {
    const names = ['LA-08.2024.pdf', 'LA-09.2024.pdf', 'LA-10.2024.pdf', 'LA-11.2024.pdf', 'LA-09.2024 - 2.Änderung.pdf'];
    const entries = [folder('CZ'), ...names.map((name) => file('CZ', name))];
    const result = dailyLaValidityTitles(ALMANAC, entries, march5);
    expect(result.slice(1).map((entry) => [entry.name, entry.title, entry.validFrom, entry.validTo])).toEqual([
      ['LA-08.2024.pdf', 'laFileValidity.previous', 'Thu, 22 Feb 2024 23:00:00 GMT', 'Wed, 28 Feb 2024 23:00:00 GMT'],
      ['LA-09.2024.pdf', 'laFileValidity.current', 'Thu, 29 Feb 2024 23:00:00 GMT', 'Wed, 06 Mar 2024 23:00:00 GMT'],
      ['LA-10.2024.pdf', 'laFileValidity.next', 'Thu, 07 Mar 2024 23:00:00 GMT', 'Wed, 13 Mar 2024 23:00:00 GMT'],
      ['LA-11.2024.pdf', 'server title', 'Thu, 14 Mar 2024 23:00:00 GMT', 'Wed, 20 Mar 2024 23:00:00 GMT'],
      ['LA-09.2024 - 2.Änderung.pdf', 'laFileValidity.current', 'Thu, 29 Feb 2024 23:00:00 GMT', 'Wed, 06 Mar 2024 23:00:00 GMT'],
    ]);
    // The stored entries keep their own titles.
    expect(entries.every((entry) => entry.fileType === 'dir' || entry.title === 'server title')).toBe(true);
  });

  it.each([
    {
      name: 'a two-week issue moves the next boundary past its end',
      day: march5,
      files: ['LA-09.-10.2024.pdf', 'LA-10.2024.pdf', 'LA-11.2024.pdf'],
      expected: ['laFileValidity.current', 'server title', 'laFileValidity.next'],
    },
    {
      name: 'on a Friday the new issue is current and the one before is previous',
      day: new Date(2024, 2, 8),
      files: ['LA-09.2024.pdf', 'LA-10.2024.pdf', 'LA-11.2024.pdf'],
      expected: ['laFileValidity.previous', 'laFileValidity.current', 'laFileValidity.next'],
    },
    {
      name: 'an issue across the change to summer time',
      day: new Date(2024, 2, 31, 12),
      files: ['LA-12.2024.pdf', 'LA-13.2024.pdf', 'LA-14.2024.pdf'],
      expected: ['laFileValidity.previous', 'laFileValidity.current', 'laFileValidity.next'],
    },
    {
      name: 'a week the year lacks gets nothing',
      day: new Date(2024, 11, 30),
      files: ['LA-53.2024.pdf', 'LA-52.2024.pdf'],
      expected: ['server title', 'laFileValidity.current'],
    },
  ])('$name', ({ day, files, expected }) => {
    const result = titles('CZ', files, day);
    expect(files.map((name) => result[name])).toEqual(expected);
  });

  it('gives the summer-time issue its local day starts', () => {
    const [, issue] = dailyLaValidityTitles(ALMANAC, [folder('CZ'), file('CZ', 'LA-13.2024.pdf')], new Date(2024, 2, 31));
    expect([issue.validFrom, issue.validTo]).toEqual(['Thu, 28 Mar 2024 23:00:00 GMT', 'Wed, 03 Apr 2024 22:00:00 GMT']);
  });
});

describe('daily La folder status', () => {
  const today = { title: 'laFileValidity.today' };
  const yesterday = { title: 'laFileValidity.yesterday' };
  const tomorrow = { title: 'laFileValidity.tomorrow' };
  const other = { title: 'server title' };
  const danger = 'danger';
  const none = 'danger:empty';
  const cases: { files: { title: string }[]; label: string; byHour: Record<number, string> }[] = [
    { label: 'no files', files: [], byHour: { 0: none, 17: none, 18: none, 20: none, 21: none, 23: none } },
    { label: 'today', files: [today], byHour: { 0: 'success', 17: 'success', 18: 'warning', 20: 'warning', 21: 'warning', 23: 'warning' } },
    { label: 'yesterday', files: [yesterday], byHour: { 0: 'success', 17: 'success', 18: 'warning', 20: 'warning', 21: 'warning', 23: 'warning' } },
    { label: 'tomorrow', files: [tomorrow], byHour: { 0: danger, 17: danger, 18: danger, 20: danger, 21: 'success', 23: 'success' } },
    { label: 'today and tomorrow', files: [today, tomorrow], byHour: { 0: 'success', 17: 'success', 18: 'success', 20: 'success', 21: 'success', 23: 'success' } },
    { label: 'another day', files: [other], byHour: { 0: danger, 17: danger, 18: danger, 20: danger, 21: danger, 23: danger } },
  ];
  it.each(cases)('rates a folder with $label through the day', ({ files, byHour }) => {
    const rated = Object.fromEntries(
      Object.keys(byHour).map((hour) => {
        const status = dailyLaFolderStatus(files, new Date(2024, 2, 5, Number(hour), 59), { name: 'Nord', path: '/Nord/' });
        const key = status?.translationKey;
        return [hour, status?.status === 'danger' && key === 'documentViewer.dailyLa.noCurrentLaLoaded' ? none : status?.status];
      }),
    );
    expect(rated).toEqual(byHour);
  });

  it.each([
    { folder: { name: 'NL', path: '/NL/' }, status: undefined },
    { folder: { name: 'CZ', path: '/CZ/' }, status: undefined },
    { folder: { name: 'Nord' }, status: undefined },
    { folder: { name: 'Su\u0308d', path: '/Süd/' }, status: 'documentViewer.dailyLa.noCurrentLaLoaded' },
    { folder: { name: 'RVX', path: '/RVX/' }, status: 'documentViewer.dailyLa.noCurrentLaLoaded' },
  ])('rates $folder.name with path $folder.path', ({ folder, status }) => {
    expect(dailyLaFolderStatus([], march5, folder)?.translationKey).toBe(status);
  });

  it('names the texts of each state', () => {
    const at = (hour: number) => new Date(2024, 2, 5, hour);
    const folderNord = { name: 'Nord', path: '/Nord/' };
    expect([
      dailyLaFolderStatus([other], at(9), folderNord),
      dailyLaFolderStatus([today], at(19), folderNord),
      dailyLaFolderStatus([today], at(9), folderNord),
    ]).toEqual([
      { status: 'danger', translationKey: 'documentViewer.dailyLa.noValidLaAvailable' },
      { status: 'warning', translationKey: 'documentViewer.dailyLa.tomorrowNotLoaded' },
      { status: 'success', translationKey: '' },
    ]);
  });
});
