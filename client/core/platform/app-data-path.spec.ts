import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FAKE_APP_DATA, FakeHost } from '../../testing/fake-host';
import { appDataFileExists, resolveAppDataPath } from './app-data-path';

let host: FakeHost;
beforeEach(() => (host = FakeHost.install()));
afterEach(() => host.uninstall());

describe('resolveAppDataPath', () => {
  it.each([
    { path: 'data/abc', expected: `${FAKE_APP_DATA}/data/abc` },
    { path: 'data\\abc', expected: `${FAKE_APP_DATA}/data/abc` },
    { path: './data//abc/', expected: `${FAKE_APP_DATA}/data/abc` },
    { path: 'databases\\\\x.db', expected: `${FAKE_APP_DATA}/databases/x.db` },
    { path: 'data/./a.b', expected: `${FAKE_APP_DATA}/data/a.b` },
  ])('resolves $path inside the folder', async ({ path, expected }) => {
    await expect(resolveAppDataPath(path)).resolves.toBe(expected);
  });

  it.each([
    { path: '/etc/passwd', error: 'Absolute paths are not allowed.' },
    { path: '\\data\\x', error: 'Absolute paths are not allowed.' },
    { path: 'C:\\Users\\x', error: 'Absolute paths are not allowed.' },
    { path: 'c:data', error: 'Absolute paths are not allowed.' },
    { path: '..', error: 'Only relative app data paths are allowed.' },
    { path: 'data/../../etc', error: 'Only relative app data paths are allowed.' },
    { path: 'data\\..\\x', error: 'Only relative app data paths are allowed.' },
    { path: '', error: 'Path must not be empty.' },
    { path: './', error: 'Path must not be empty.' },
    { path: './/.', error: 'Path must not be empty.' },
  ])('refuses $path without asking the host', async ({ path, error }) => {
    await expect(resolveAppDataPath(path)).rejects.toThrow(new Error(error));
    expect(host.calls).toEqual([]);
  });

  it('asks the host for the folder once and joins without it', async () => {
    await resolveAppDataPath('data/a');
    await resolveAppDataPath('data/b');
    expect(host.calls.map((call) => call.command).filter((command) => command.startsWith('plugin:path|'))).not.toContain('plugin:path|join');
  });

  it.each([
    { folder: '/home/u/.local/share/app', expected: '/home/u/.local/share/app/data/x' },
    { folder: '/', expected: '/data/x' },
    { folder: 'C:\\Users\\u\\AppData\\Roaming\\app', expected: 'C:\\Users\\u\\AppData\\Roaming\\app\\data\\x' },
    { folder: 'C:\\', expected: 'C:\\data\\x' },
  ])('joins with the separator of the folder $folder', async ({ folder, expected }) => {
    vi.resetModules();
    host.reply('plugin:path|resolve_directory', folder);
    const fresh = await import('./app-data-path');
    await expect(fresh.resolveAppDataPath('data/x')).resolves.toBe(expected);
  });

  it('passes a failure to find the folder on, and asks again next time', async () => {
    vi.resetModules();
    const fresh = await import('./app-data-path');
    host.deny('plugin:path|resolve_directory');
    await expect(fresh.resolveAppDataPath('data/x')).rejects.toBe('Command plugin:path|resolve_directory not allowed by ACL');
    host.uninstall();
    host = FakeHost.install();
    await expect(fresh.resolveAppDataPath('data/x')).resolves.toBe(`${FAKE_APP_DATA}/data/x`);
  });
});

describe('appDataFileExists', () => {
  it.each([
    { what: 'a file', path: 'data/file', expected: true },
    { what: 'a folder', path: 'data', expected: false },
    { what: 'nothing', path: 'data/none', expected: false },
    { what: 'a link to a file', path: 'data/link', expected: true },
  ])('is $expected for $what', async ({ path, expected }) => {
    host.files.writeFile('data/file', 'x').symlink('data/link', 'file');

    await expect(appDataFileExists(path)).resolves.toBe(expected);
  });

  it('is false when the host refuses the query, and rejects for a path it may not resolve', async () => {
    host.deny('plugin:fs|stat');
    host.files.writeFile('data/file', 'x');

    await expect(appDataFileExists('data/file')).resolves.toBe(false);
    await expect(appDataFileExists('../x')).rejects.toThrow('Only relative app data paths are allowed.');
  });
});
