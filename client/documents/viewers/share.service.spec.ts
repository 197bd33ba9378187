import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { FakeHost } from '../../testing/fake-host';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import type { FileEntry } from '../catalogue/file-entry';
import { ShareService } from './share.service';

const entry: FileEntry = { uuid: 'u1', parentUuid: 'a', name: 'Fahrplan 12/26', fileType: 'pdf', checksum: 'abc' };

let host: FakeHost;
let logger: RecordingLogger;
beforeEach(() => {
  host = FakeHost.install();
  logger = new RecordingLogger();
  TestBed.configureTestingModule({ providers: [provideRecordingLogger(logger)] });
});
afterEach(() => host.uninstall());

const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};
const errors = () => logger.entries.filter((e) => e.level === 'error').map((e) => `${e.context}: ${e.text}`);

describe('ShareService on the desktop', () => {
  it.each([
    { name: 'the host can open', check: true, canShare: true, opens: 1, result: true },
    { name: 'the host cannot open', check: false, canShare: false, opens: 0, result: false },
    { name: 'the check fails', check: 'fails', canShare: false, opens: 0, result: false },
  ])('$name: canShare $canShare, shareFile $result', async ({ check, canShare, opens, result }) => {
    if (check === 'fails') host.fail('can_open_file_with', 'no launcher');
    else host.reply('can_open_file_with', check);
    host.reply('open_local_file_with', true);
    const share = TestBed.inject(ShareService);
    await settle();

    expect(share.canShare()).toBe(canShare);
    expect(await share.shareFile(entry)).toBe(result);
    expect(host.callsOf('can_open_file_with')).toHaveLength(1);
    expect(host.callsOf('open_local_file_with')).toHaveLength(opens);
    expect(errors()).toEqual(check === 'fails' ? ['DesktopShareService: Could not check whether the Open with dialog is available.'] : []);
  });

  it('asks once, and a share issued before the answer waits for it', async () => {
    let answer: (value: boolean) => void = () => undefined;
    host.reply('can_open_file_with', () => new Promise<boolean>((resolve) => (answer = resolve)));
    host.reply('open_local_file_with', true);
    const share = TestBed.inject(ShareService);
    const pending = share.shareFile(entry);
    await settle();
    expect(host.callsOf('open_local_file_with')).toHaveLength(0);

    answer(true);
    expect(await pending).toBe(true);
    await share.shareFile(entry);
    expect(host.callsOf('can_open_file_with')).toHaveLength(1);
  });

  it.each([
    { name: 'with a type', file: entry, args: { checksum: 'abc', fileName: 'Fahrplan 12/26', fileType: 'pdf' } },
    { name: 'without a type', file: { ...entry, fileType: '' }, args: { checksum: 'abc', fileName: 'Fahrplan 12/26' } },
  ])('sends checksum, name and type ($name)', async ({ file, args }) => {
    host.reply('can_open_file_with', true).reply('open_local_file_with', true);
    await TestBed.inject(ShareService).shareFile(file);
    expect(host.callsOf('open_local_file_with')).toEqual([args]);
  });

  it.each([
    { name: 'no checksum', file: { ...entry, checksum: undefined }, reply: true, result: false, sent: 0, logged: [] },
    { name: 'another opening runs', file: entry, reply: false, result: false, sent: 1, logged: [] },
    {
      name: 'the host fails',
      file: entry,
      reply: 'fails',
      result: false,
      sent: 1,
      logged: ['DesktopShareService: Could not open the file.'],
    },
  ])('answers false when $name, and shows nothing', async ({ file, reply, result, sent, logged }) => {
    host.reply('can_open_file_with', true);
    if (reply === 'fails') host.fail('open_local_file_with', 'The document is not available in local storage.');
    else host.reply('open_local_file_with', reply);
    expect(await TestBed.inject(ShareService).shareFile(file)).toBe(result);
    expect(host.callsOf('open_local_file_with')).toHaveLength(sent);
    expect(errors()).toEqual(logged);
    if (reply === 'fails') expect(logger.entries.at(-1)?.data).toBe('The document is not available in local storage.');
  });
});
