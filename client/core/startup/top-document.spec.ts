import { describe, expect, it } from 'vitest';

import { isTopDocument } from './top-document';

describe('whether the client may start here', () => {
  const own = {};
  it.each([
    { name: 'the window itself', view: { top: own, self: own }, starts: true },
    { name: 'inside a frame', view: { top: {}, self: own }, starts: false },
    { name: 'a detached frame', view: { top: null, self: own }, starts: false },
    {
      name: 'a frame whose top cannot be read',
      view: {
        self: own,
        get top(): unknown {
          throw new Error('SecurityError');
        },
      },
      starts: false,
    },
  ])('$name: $starts', ({ view, starts }) => {
    expect(isTopDocument(view)).toBe(starts);
  });
});
