import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { DarkModeService } from './dark-mode.service';

function systemTheme(dark: boolean) {
  const listeners: ((event: { matches: boolean }) => void)[] = [];
  vi.stubGlobal('matchMedia', () => ({ matches: dark, addEventListener: (_: string, l: (typeof listeners)[0]) => listeners.push(l), removeEventListener: () => {} }));
  return (matches: boolean) => listeners.forEach((listener) => listener({ matches }));
}

afterEach(() => {
  vi.unstubAllGlobals();
  document.documentElement.classList.remove('ion-palette-dark');
});

const palette = () => document.documentElement.classList.contains('ion-palette-dark');

describe('DarkModeService', () => {
  it.each([
    { dark: false, steps: ['toggle'], shown: [true] },
    { dark: true, steps: ['light'], shown: [false] },
    { dark: false, steps: ['toggle', 'dark', 'toggle'], shown: [true, true, false] },
  ])('system dark $dark, then $steps', ({ dark, steps, shown }) => {
    const change = systemTheme(dark);
    const service = TestBed.inject(DarkModeService);
    TestBed.tick();
    const seen: boolean[] = [];
    expect(palette()).toBe(dark);

    for (const step of steps) {
      if (step === 'toggle') service.toggleDarkMode();
      else change(step === 'dark');
      TestBed.tick();
      seen.push(palette());
    }

    expect(seen).toEqual(shown);
  });
});
