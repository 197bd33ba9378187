import { InjectionToken, inject } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FakeHost } from '../../testing/fake-host';
import { AppInfosService } from './app-infos.service';
import { appPlatformToken } from './app-platform.token';
import { createPlatformVariant } from './create-platform-variant';

let host: FakeHost;
beforeEach(() => (host = FakeHost.install()));
afterEach(() => host.uninstall());

describe('AppInfosService', () => {
  it.each([
    { version: '1.1.2', build: '63' },
    { version: '1.1.3', build: undefined },
  ])('reports build $build for host version $version', async ({ version, build }) => {
    host.app.version = version;

    const infos = await TestBed.inject(AppInfosService).getAppInfos();

    expect(infos).toEqual({ name: 'TamorLink', id: 'de.tamor.TamorLink', version, build });
  });

  it('loads the signal once on creation and leaves it empty when a host call fails', async () => {
    const service = TestBed.inject(AppInfosService);
    await vi.waitFor(() => expect(service.appInfo()?.version).toBe('1.1.2'));
    expect(host.callsOf('plugin:app|version')).toHaveLength(1);

    TestBed.resetTestingModule();
    host.deny('plugin:app|identifier');
    const failing = TestBed.inject(AppInfosService);
    await expect(failing.getAppInfos()).rejects.toBe('Command plugin:app|identifier not allowed by ACL');
    expect(failing.appInfo()).toBeUndefined();
  });
});

describe('createPlatformVariant', () => {
  const made: string[] = [];
  class Variant {
    constructor(readonly kind: string) {
      made.push(kind);
    }
  }
  const token = new InjectionToken<Variant>('variant', {
    providedIn: 'root',
    factory: createPlatformVariant({ desktop: () => new Variant('desktop'), default: () => new Variant('default') }),
  });
  const desktopOnly = new InjectionToken<Variant>('desktop only', {
    providedIn: 'root',
    factory: createPlatformVariant({ desktop: () => new Variant('desktop') }),
  });

  afterEach(() => (made.length = 0));

  it.each([
    { platform: 'desktop', kind: 'desktop' },
    { platform: 'android', kind: 'default' },
  ] as const)('picks the $kind variant on $platform, once for every caller', ({ platform, kind }) => {
    TestBed.configureTestingModule({ providers: [{ provide: appPlatformToken, useValue: platform }] });

    const [first, second] = TestBed.runInInjectionContext(() => [inject(token), inject(token)]);

    expect(first.kind).toBe(kind);
    expect(second).toBe(first);
    expect(made).toEqual([kind]);
  });

  it('reads the platform from the host marker and refuses a platform without a variant', () => {
    expect(TestBed.inject(desktopOnly).kind).toBe('desktop');

    TestBed.resetTestingModule();
    host.uninstall();
    expect(() => TestBed.inject(desktopOnly)).toThrow('No variant for platform web');
  });
});
