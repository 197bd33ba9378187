import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { HostInternals } from './host-globals';
import { StartPageComponent } from './start-page.component';

async function render(): Promise<HTMLElement> {
  const fixture = TestBed.createComponent(StartPageComponent);
  await fixture.whenStable();
  return fixture.nativeElement as HTMLElement;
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

    const page = await render();

    expect(spy).toHaveBeenCalledWith('plugin:app|version', {});
    expect(page.querySelector('h1')?.textContent).toBe('Tamor|Link');
    expect(page.querySelector('#host-version')?.textContent).toBe(shown);
  });

  it('shows no host version outside the host', async () => {
    const page = await render();

    expect(page.querySelector('h1')?.textContent).toBe('Tamor|Link');
    expect(page.querySelector('#host-version')).toBeNull();
  });
});
