import { TestBed } from '@angular/core/testing';
import { TranslocoService } from '@jsverse/transloco';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { provideTestTexts } from '../testing/test-texts';
import type { HostInternals } from './host-globals';
import { StartPageComponent } from './start-page.component';

async function render(lang: 'en' | 'de' = 'en') {
  TestBed.configureTestingModule({ providers: provideTestTexts(lang) });
  const fixture = TestBed.createComponent(StartPageComponent);
  await fixture.whenStable();
  const page = fixture.nativeElement as HTMLElement;
  const text = (selector: string) => page.querySelector(selector)?.textContent ?? null;
  return { fixture, page, text };
}

describe('StartPageComponent', () => {
  afterEach(() => {
    delete globalThis.__HOST_INTERNALS__;
    delete globalThis.isDesktopHost;
  });

  it.each([
    { outcome: 'resolves', invoke: () => Promise.resolve('1.1.2'), shown: '1.1.2' },
    { outcome: 'rejects', invoke: () => Promise.reject('Command plugin:app|version not found'), shown: 'Command plugin:app|version not found' },
  ])('shows the wordmark and what the version command $outcome with', async ({ invoke, shown }) => {
    const spy = vi.fn(invoke);
    globalThis.isDesktopHost = true;
    globalThis.__HOST_INTERNALS__ = { invoke: spy } as unknown as HostInternals;

    const { text } = await render();

    expect(spy).toHaveBeenCalledWith('plugin:app|version', {});
    expect(text('h1')).toBe('Tamor|Link');
    expect(text('#host-version')).toBe(shown);
  });

  it('shows no host version outside the host', async () => {
    const { page, text } = await render();

    expect(text('h1')).toBe('Tamor|Link');
    expect(page.querySelector('#host-version')).toBeNull();
  });

  it('speaks the active language and follows a switch', async () => {
    const { fixture, text } = await render('de');
    expect([text('#placeholder-title'), text('#placeholder-message')]).toEqual([
      'Noch nicht verfügbar',
      'Diese Seite ist noch nicht verfügbar.',
    ]);

    TestBed.inject(TranslocoService).setActiveLang('en');
    await fixture.whenStable();
    expect([text('#placeholder-title'), text('#placeholder-message')]).toEqual([
      'Not available yet',
      'This page is not available yet.',
    ]);
  });
});
