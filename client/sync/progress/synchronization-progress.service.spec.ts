import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';

import { INITIAL_PROGRESS, type Measurement, type ProgressRecord, applyProgressUpdate, deriveProgress, speedOf } from './progress-record';
import { MONOTONIC_CLOCK, SynchronizationProgressService } from './synchronization-progress.service';

const at = (...points: [number, number][]): Measurement[] => points.map(([ms, bytes]) => ({ at: ms, bytes }));
const record = (fields: Partial<ProgressRecord>): ProgressRecord => ({ ...INITIAL_PROGRESS, ...fields });

describe('progress arithmetic', () => {
  it.each([
    { name: 'no measurement', list: undefined, speed: 0 },
    { name: 'a single measurement', list: at([0, 500]), speed: 0 },
    { name: 'two seconds within one step', list: at([0, 0], [1000, 1_000_000], [2000, 3_000_000]), speed: 1_500_000 },
    { name: 'a window start interpolated between the first two', list: at([0, 0], [4000, 4000], [8000, 12_000]), speed: 1800 },
    { name: 'bytes that went down', list: at([0, 1000], [1000, 10]), speed: 0 },
    { name: 'all measurements in one millisecond', list: at([5, 0], [5, 100]), speed: 0 },
  ])('measures $speed bytes per second from $name', ({ list, speed }) => {
    expect(speedOf(list)).toBe(speed);
  });

  it.each([
    { name: 'half the bytes at 1.5 MB/s', fields: { totalByteCount: 6_000_000, currentByteCount: 3_000_000 }, list: at([0, 0], [1000, 1_000_000], [2000, 3_000_000]), shown: [50, 1_500_000, 2] },
    { name: 'an unknown total', fields: { totalByteCount: 0, currentByteCount: 3000 }, list: at([0, 0], [1000, 3000]), shown: [0, 3000, undefined] },
    { name: 'no bytes left and no speed', fields: { totalByteCount: 100, currentByteCount: 100 }, list: at([0, 100]), shown: [100, 0, 0] },
    { name: 'more bytes than announced', fields: { totalByteCount: 100, currentByteCount: 250 }, list: at([0, 0], [1000, 250]), shown: [100, 250, 0] },
    { name: 'bytes left but no speed yet', fields: { totalByteCount: 100, currentByteCount: 10 }, list: at([0, 10]), shown: [10, 0, undefined] },
    { name: 'a third rounded to one decimal', fields: { totalByteCount: 3, currentByteCount: 1 }, list: undefined, shown: [33.3, 0, undefined] },
    { name: 'a half permille rounded up', fields: { totalByteCount: 2000, currentByteCount: 1 }, list: undefined, shown: [0.1, 0, undefined] },
  ])('shows percentage, speed and remaining time for $name', ({ fields, list, shown }) => {
    const derived = deriveProgress(record({ ...fields, measurements: list }));
    expect([derived.currentFilePercentage, derived.downloadSpeed, derived.timeRemaining]).toEqual(shown);
    expect(derived).not.toHaveProperty('measurements');
  });

  const running = record({ totalFileCount: 4, totalByteCount: 1000, currentByteCount: 400, measurements: at([0, 0], [1000, 400]) });

  it.each([
    { name: 'a new item total', update: { totalFileCount: 4, totalByteCount: 1000, resetsStep: true, currentFileCount: 0, currentByteCount: 0 }, list: at([2000, 0]) },
    { name: 'a new byte total', update: { totalByteCount: 2000 }, list: at([2000, 400]) },
    { name: 'current bytes set to 0 with a total', update: { currentByteCount: 0, totalByteCount: 1000 }, list: at([2000, 0]) },
    { name: 'fewer current bytes', update: { currentByteCount: 100 }, list: at([2000, 100]) },
    { name: 'more bytes', update: { addBytes: 100 }, list: at([0, 0], [1000, 400], [2000, 500]) },
    { name: 'a label only', update: { currentFileLabel: 'a.pdf' }, list: at([0, 0], [1000, 400]) },
  ])('on $name keeps the measurements as expected', ({ update, list }) => {
    expect(applyProgressUpdate(running, update, 2000).measurements).toEqual(list);
  });

  it('replaces a measurement of the same millisecond and keeps one before the window', () => {
    let current = record({ totalByteCount: 100_000 });
    current = applyProgressUpdate(current, { currentByteCount: 0 }, 0);
    for (const [ms, bytes] of [[1000, 10], [1000, 20], [3000, 30], [7000, 40], [9000, 50]]) {
      current = applyProgressUpdate(current, { currentByteCount: bytes }, ms);
    }
    // 0 ms and 1000 ms fall out once 3000 ms is older than the window; 3000 ms stays for interpolation.
    expect(current.measurements).toEqual(at([3000, 30], [7000, 40], [9000, 50]));
  });
});

describe('SynchronizationProgressService', () => {
  let now = 0;
  const setUp = () => {
    TestBed.configureTestingModule({ providers: [{ provide: MONOTONIC_CLOCK, useValue: () => now }] });
    return TestBed.inject(SynchronizationProgressService);
  };
  afterEach(() => {
    TestBed.resetTestingModule();
    now = 0;
  });

  it('changes nothing and creates no record while no run is active', async () => {
    const progress = setUp();

    await Promise.all([progress.updateTotal(3, 300), progress.addToCurrentBytesCount(5), progress.updateTaskDescription('syncTask.X'), progress.increaseCurrentFileCount()]);

    expect(progress.synchronizationProgress()).toBeUndefined();
  });

  it('starts with an empty record, and has none after the run', async () => {
    const progress = setUp();

    await progress.initSyncProgress();
    expect(progress.synchronizationProgress()).toEqual({
      taskDescription: '',
      totalFileCount: 0,
      currentFileCount: 0,
      totalByteCount: 0,
      currentByteCount: 0,
      currentFileLabel: '',
      currentFilePercentage: 0,
      downloadSpeed: 0,
      timeRemaining: undefined,
    });

    await progress.unsetProgressState();
    expect(progress.synchronizationProgress()).toBeUndefined();
  });

  it('adds up the bytes and files that eight workers report interleaved', async () => {
    const progress = setUp();
    await progress.initSyncProgress();
    await progress.updateTotal(16, 16 * 4096);
    const worker = async (id: number) => {
      for (let file = 0; file < 2; file++) {
        await progress.updateCurrentFileLabel(`doc-${id}-${file}.pdf`);
        for (let chunk = 0; chunk < 4; chunk++) await progress.addToCurrentBytesCount(1024);
        await progress.increaseCurrentFileCount();
      }
    };

    now = 1000.7;
    await Promise.all(Array.from({ length: 8 }, (_, id) => worker(id)));

    expect(progress.synchronizationProgress()).toMatchObject({ currentFileCount: 16, currentByteCount: 65_536, currentFilePercentage: 100, timeRemaining: 0 });
  });

  it('adds the files a batch reports at once to the ones before', async () => {
    const progress = setUp();
    await progress.initSyncProgress();
    await progress.updateTotal(10, 1000);
    await progress.increaseCurrentFileCount();
    await progress.increaseCurrentFileCount(6);
    expect(progress.synchronizationProgress()).toMatchObject({ totalFileCount: 10, currentFileCount: 7 });
  });

  it('restarts the speed after a new total: speed 0 and no remaining time until it is measured again', async () => {
    const progress = setUp();
    await progress.initSyncProgress();
    await progress.updateByteCounts(0, 10_000);
    now = 1000;
    await progress.updateCurrentByteCount(2000);
    expect(progress.synchronizationProgress()).toMatchObject({ downloadSpeed: 2000, timeRemaining: 4 });

    now = 1500;
    await progress.updateTotal(2, 8000);
    expect(progress.synchronizationProgress()).toMatchObject({ currentByteCount: 0, downloadSpeed: 0, timeRemaining: undefined });

    now = 2500;
    await progress.addToCurrentBytesCount(4000);
    expect(progress.synchronizationProgress()).toMatchObject({ currentFilePercentage: 50, downloadSpeed: 4000, timeRemaining: 1 });
  });
});
