import { describe, expect, it } from 'vitest';

import { LogLevel } from './log-level';
import { LogRecord } from './log-record';
import { LogRingBuffer } from './log-ring-buffer';

const record = (msg: string, fields: LogRecord['fields'] = {}): LogRecord => ({
  timestamp: 1_700_000_000_000,
  msg,
  fields,
  logLevel: LogLevel.Debug,
});
const size = (r: LogRecord) => new TextEncoder().encode(JSON.stringify(r)).length;
// Names of equal length give records of equal size; "!" marks an important one.
const unit = size(record('o1'));

function fill(capacityInUnits: number, names: string[]): string[] {
  const buffer = new LogRingBuffer(capacityInUnits * unit);
  for (const name of names) {
    buffer.add(record(name.replace('!', '')), name.endsWith('!'));
  }
  return buffer.snapshot().map((r) => r.msg);
}

describe('LogRingBuffer', () => {
  it.each([
    { capacity: 3, added: ['o1', 'o2', 'o3'], kept: ['o1', 'o2', 'o3'] },
    { capacity: 3, added: ['o1', 'o2', 'o3', 'i4!'], kept: ['o2', 'o3', 'i4'] },
    { capacity: 2, added: ['i1!', 'o2', 'i3!'], kept: ['i1', 'i3'] },
    { capacity: 2, added: ['i1!', 'i2!', 'i3!'], kept: ['i2', 'i3'] },
    { capacity: 2, added: ['i1!', 'i2!', 'o3'], kept: ['i1', 'i2'] },
    { capacity: 3, added: ['o1', 'i2!', 'o3', 'i4!', 'o5'], kept: ['i2', 'i4', 'o5'] },
    { capacity: 3, added: ['i1!', 'o2', 'i3!', 'o4', 'o5'], kept: ['i1', 'i3', 'o5'] },
  ])('capacity $capacity, added $added: keeps $kept in arrival order', ({ capacity, added, kept }) => {
    expect(fill(capacity, added)).toEqual(kept);
  });

  it('evicts as many ordinary records as a large one needs', () => {
    // One and a half units: two ordinary records must go.
    const large = record('x'.repeat(2 + Math.ceil(unit / 2)));
    const buffer = new LogRingBuffer(3 * unit);
    ['o1', 'o2', 'o3'].forEach((name) => buffer.add(record(name), false));

    buffer.add(large, true);

    expect(buffer.snapshot()).toEqual([record('o3'), large]);
    expect(buffer.sizeInBytes).toBe(unit + size(large));
  });

  it.each([
    { case: 'exactly the capacity is kept', extra: 0, kept: 1 },
    { case: 'one byte over the capacity is dropped', extra: 1, kept: 0 },
  ])('$case', ({ extra, kept }) => {
    const big = record('x'.repeat(200));
    const buffer = new LogRingBuffer(size(big) - extra);

    buffer.add(big, true);

    expect(buffer.snapshot()).toHaveLength(kept);
  });

  it('counts UTF-8 bytes, not characters', () => {
    const umlauts = record('ä'.repeat(100));
    const buffer = new LogRingBuffer(JSON.stringify(umlauts).length + 50);

    buffer.add(umlauts, true);

    expect(buffer.snapshot()).toEqual([]);
  });

  it('drops a record that cannot be turned into JSON', () => {
    const buffer = new LogRingBuffer(1000);
    buffer.add(record('o1'), false);

    buffer.add(record('bad', { durationMs: 10n as unknown as number }), true);

    expect(buffer.snapshot().map((r) => r.msg)).toEqual(['o1']);
    expect(buffer.sizeInBytes).toBe(unit);
  });

  it('is empty after clear and fills again', () => {
    const buffer = new LogRingBuffer(2 * unit);
    ['o1', 'o2'].forEach((name) => buffer.add(record(name), false));

    buffer.clear();
    buffer.add(record('o3'), false);

    expect(buffer.snapshot()).toEqual([record('o3')]);
    expect(buffer.sizeInBytes).toBe(unit);
  });
});
