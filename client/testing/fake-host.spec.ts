import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { invokeHost } from '../core/host-bridge';
import { FAKE_APP_DATA, FakeHost } from './fake-host';

let host: FakeHost;
beforeEach(() => (host = FakeHost.install()));
afterEach(() => host.uninstall());

describe('the fake host', () => {
  it.each([
    { command: 'plugin:fs|read_text_file', args: { path: 'x' }, text: 'Command plugin:fs|read_text_file not allowed by ACL' },
    {
      command: 'plugin:fs|stat',
      args: {},
      text: 'invalid args `path` for command `plugin:fs|stat`: command plugin:fs|stat missing required key path',
    },
    { command: 'plugin:fs|remove', args: { path: '/etc/passwd' }, text: 'forbidden path: /etc/passwd' },
    {
      command: 'plugin:fs|exists',
      args: { path: '../../x', options: { baseDir: 14 } },
      text: `forbidden path: ${FAKE_APP_DATA.split('/').slice(0, -2).join('/')}/x`,
    },
    { command: 'plugin:fs|read_dir', args: { path: 'data' }, text: 'forbidden path: data' },
    {
      command: 'plugin:fs|stat',
      args: { path: 'none', options: { baseDir: 14 } },
      text: `failed to get information about path: ${FAKE_APP_DATA}/none with error: No such file or directory`,
    },
  ])('refuses $command $args as the host does', async ({ command, args, text }) => {
    await expect(invokeHost(command, args)).rejects.toBe(text);
  });

  it('keeps a file system under the application data folder', async () => {
    const inAppData = { baseDir: 14 };
    await invokeHost('plugin:fs|mkdir', { path: 'data/sub', options: { ...inAppData, recursive: true } });
    host.files.writeFile('data/sub/a', 'abc');

    await expect(invokeHost('plugin:fs|read_dir', { path: 'data', options: inAppData })).resolves.toEqual([
      { name: 'sub', isDirectory: true, isFile: false, isSymlink: false },
    ]);
    await expect(invokeHost('plugin:fs|stat', { path: `${FAKE_APP_DATA}/data/sub/a` })).resolves.toMatchObject({
      isFile: true,
      size: 3,
    });
    await expect(invokeHost('plugin:fs|remove', { path: 'data', options: inAppData })).rejects.toMatch(
      /Directory not empty$/,
    );
    await invokeHost('plugin:fs|remove', { path: 'data', options: { ...inAppData, recursive: true } });
    expect(host.files.list()).toEqual([]);
  });

  it('scripts replies and delivers events to page listeners', async () => {
    host.reply('get_pending_locations', (args: { afterSequence: number }) => ({ after: args.afterSequence }));
    await expect(invokeHost('get_pending_locations', { afterSequence: 4 })).resolves.toEqual({ after: 4 });

    const handler = vi.fn();
    const internals = globalThis.__HOST_INTERNALS__!;
    const eventId = await invokeHost<number>('plugin:event|listen', {
      event: 'host://close-requested',
      target: { kind: 'Any' },
      handler: internals.transformCallback(handler),
    });
    host.emit('host://close-requested', null);
    globalThis.__HOST_EVENT_PLUGIN_INTERNALS__!.unregisterListener('host://close-requested', eventId);
    host.emit('host://close-requested', null);

    expect(handler).toHaveBeenCalledExactlyOnceWith({ event: 'host://close-requested', id: eventId, payload: null });
  });
});
