import { describe, expect, it } from 'vitest';

import { isAtOrBelow } from './current-url';
import { scrollStateOf } from './scroll-state';

describe('isAtOrBelow', () => {
  it.each<[string, string, boolean]>([
    ['/settings', '/settings', true],
    ['/settings/help', '/settings', true],
    ['/settings/', '/settings', true],
    ['/settings?tab=2', '/settings', true],
    ['/settings#top', '/settings', true],
    ['/settings-x', '/settings', false],
    ['/settingsx/help', '/settings', false],
    ['/home', '/settings', false],
    ['/', '/settings', false],
    ['/documents/me/folder-1', '/documents/me', true],
    ['/documents/me', '/documents/me/folder-1', false],
    ['/documents/meals', '/documents/me', false],
    ['/home', '', false],
  ])('%s against %s: %s', (current, base, expected) => {
    expect(isAtOrBelow(current, base)).toBe(expected);
  });
});

describe('scrollStateOf', () => {
  it.each<[string, number, number, number, { atTop: boolean; atBottom: boolean }]>([
    ['a list shorter than its box', 0, 500, 300, { atTop: true, atBottom: true }],
    ['at the top of a long list', 0, 300, 900, { atTop: true, atBottom: false }],
    ['in the middle', 200, 300, 900, { atTop: false, atBottom: false }],
    ['1 px above the end counts as the bottom', 599, 300, 900, { atTop: false, atBottom: true }],
    ['2 px above the end does not', 598, 300, 900, { atTop: false, atBottom: false }],
    ['overscrolled above the top', -5, 300, 900, { atTop: true, atBottom: false }],
  ])('%s', (_case, scrollTop, clientHeight, scrollHeight, expected) => {
    expect(scrollStateOf({ scrollTop, clientHeight, scrollHeight })).toEqual(expected);
  });
});
