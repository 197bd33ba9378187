import { describe, expect, it } from 'vitest';

import { splitPosition } from './split-position';

const box = { left: 100, top: 50, width: 1000, height: 400 };

describe('splitPosition', () => {
  it.each([
    ['middle, side by side', 600, 'horizontal', 0, 50],
    ['middle, stacked', 250, 'vertical', 0, 50],
    ['with an offset', 720, 'horizontal', 2, 60],
    ['rounded to two decimals', 100 + 333.3333, 'horizontal', 0, 33.33],
    ['far left stops at 10', 0, 'horizontal', 0, 10],
    ['far right stops at 90', 5000, 'horizontal', 0, 90],
    ['the offset cannot pass 90', 1090, 'horizontal', -20, 90],
    ['above the top stops at 10', -300, 'vertical', 0, 10],
  ] as const)('%s', (_name, coordinate, direction, offset, expected) => {
    expect(splitPosition(coordinate, box, direction, offset)).toBe(expected);
  });

  it('keeps 10 for a splitter without extent', () => {
    expect(splitPosition(50, { ...box, width: 0 }, 'horizontal')).toBe(10);
  });
});
