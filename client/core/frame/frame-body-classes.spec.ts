import { describe, expect, it } from 'vitest';

import { frameBodyClasses } from './frame-body-classes';

describe('frameBodyClasses', () => {
  it.each([
    { bars: [false, false, false], present: [] },
    { bars: [true, false, false], present: ['no-content-bottom-safe-area', 'ticker-or-advisory-active'] },
    { bars: [false, true, false], present: ['no-content-bottom-safe-area'] },
    {
      bars: [false, false, true],
      present: ['no-content-bottom-safe-area', 'ticker-or-advisory-active', 'advisory-active', 'no-bottom-safe-area'],
    },
    {
      bars: [true, true, true],
      present: ['no-content-bottom-safe-area', 'ticker-or-advisory-active', 'advisory-active', 'no-bottom-safe-area'],
    },
  ])('messages, VLB order, advisory = $bars', ({ bars: [hasMessages, velbOrderRunning, advisoryRunning], present }) => {
    const classes = frameBodyClasses({ hasMessages, velbOrderRunning, advisoryRunning });
    expect(Object.keys(classes).sort()).toEqual(
      ['advisory-active', 'no-bottom-safe-area', 'no-content-bottom-safe-area', 'ticker-or-advisory-active'],
    );
    expect(Object.keys(classes).filter((name) => classes[name]).sort()).toEqual([...present].sort());
  });
});
