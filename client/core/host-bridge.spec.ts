import { afterEach, describe, expect, it, vi } from 'vitest';

import type { HostInternals } from './host-globals';
import { invokeHost, isDesktopHost } from './host-bridge';

function installHost(invoke: HostInternals['invoke']): void {
  globalThis.__HOST_INTERNALS__ = { invoke } as HostInternals;
}

describe('host bridge', () => {
  afterEach(() => {
    delete globalThis.__HOST_INTERNALS__;
    delete globalThis.isDesktopHost;
  });

  it.each([
    { args: { path: 'data/x', options: { baseDir: 14 } }, sent: { path: 'data/x', options: { baseDir: 14 } } },
    { args: undefined, sent: {} },
  ])('forwards the command and $sent as arguments and resolves with the result', async ({ args, sent }) => {
    const invoke = vi.fn().mockResolvedValue('1.1.2');
    installHost(invoke);

    await expect(invokeHost<string>('plugin:fs|stat', args)).resolves.toBe('1.1.2');
    expect(invoke).toHaveBeenCalledExactlyOnceWith('plugin:fs|stat', sent);
  });

  it("rejects with the host's text unchanged", async () => {
    installHost(vi.fn().mockRejectedValue('Command plugin:app|version not allowed by ACL'));

    await expect(invokeHost('plugin:app|version')).rejects.toBe(
      'Command plugin:app|version not allowed by ACL',
    );
  });

  it('rejects without calling anything when there is no host', async () => {
    await expect(invokeHost('plugin:app|version')).rejects.toThrow(/plugin:app\|version/);
  });

  it.each([
    { marker: true, expected: true },
    { marker: undefined, expected: false },
    { marker: 'true' as unknown as boolean, expected: false },
  ])('isDesktopHost is $expected for the marker $marker', ({ marker, expected }) => {
    globalThis.isDesktopHost = marker;
    expect(isDesktopHost()).toBe(expected);
  });
});
