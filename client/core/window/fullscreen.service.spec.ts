import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { ConfigurationStore } from '../configuration/configuration.store';
import { UserStore } from '../user/user.store';
import { FullscreenService } from './fullscreen.service';

let host: FakeHost;
beforeEach(() => (host = FakeHost.install()));
afterEach(() => host.uninstall());

async function fullscreen(stored: Record<string, unknown> = {}, signedIn = true) {
  const kv = new FakeKeyValueStore(signedIn ? { currentUser: { id: 7 }, customerProfile: { customerId: 3 }, ...stored } : stored);
  TestBed.configureTestingModule({ providers: [provideFakeKeyValueStore(kv), provideTextsAsKeys()] });
  const users = TestBed.inject(UserStore);
  const configuration = TestBed.inject(ConfigurationStore);
  const service = TestBed.inject(FullscreenService);
  await vi.waitFor(() => expect(users.initialized()).toBe(true));
  TestBed.tick();
  await vi.waitFor(() => expect(configuration.loaded()).toBe(true));
  TestBed.tick();
  await vi.waitFor(() => expect(host.callsOf('plugin:window|is_fullscreen').length).toBeGreaterThan(0));
  return { service, kv };
}

const sets = () => host.callsOf('plugin:window|set_fullscreen');

describe('FullscreenService', () => {
  it('keeps the window as it opened while the user has not chosen', async () => {
    const { service } = await fullscreen();

    expect([service.isFullscreen(), sets()]).toEqual([true, []]);
  });

  it('applies a stored choice once the user\'s settings are loaded', async () => {
    const { service } = await fullscreen({ '7_3_ui_configuration': { firstSplitAreaSize: 50, fullscreen: false } });

    await vi.waitFor(() => expect(service.isFullscreen()).toBe(false));
    expect(sets()).toEqual([{ label: 'main', value: false }]);
  });

  it('stores the switch, applies it and shows what the window reports', async () => {
    const { service, kv } = await fullscreen();
    host.reply('plugin:window|set_fullscreen', () => null); // the window manager refuses

    await service.setFullscreen(false);
    TestBed.tick();
    await vi.waitFor(() => expect(sets()).toHaveLength(1));
    await vi.waitFor(() => expect(host.callsOf('plugin:window|is_fullscreen').length).toBe(2));

    expect([(kv.entries.get('7_3_ui_configuration') as { fullscreen?: boolean }).fullscreen, service.isFullscreen()]).toEqual([false, true]);
  });

  it('changes nothing without a logged-in user', async () => {
    const { service } = await fullscreen({}, false);

    await service.setFullscreen(false);
    TestBed.tick();

    expect([service.isFullscreen(), sets()]).toEqual([true, []]);
  });
});
