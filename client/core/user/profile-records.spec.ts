import { describe, expect, it } from 'vitest';

import { ProfileRecords } from './profile-records';
import type { UserProfile } from './user-profile';

const ANN: UserProfile = { userId: 1, customerId: 7 };
const BOB: UserProfile = { userId: 2, customerId: 7 };

/** A store of lists, one per user, with the list of the loaded user in memory. */
function world() {
  let current: UserProfile | null = ANN;
  const stored = new Map<number | string, string[]>([
    [1, ['ann']],
    [2, ['bob']],
  ]);
  let memory: string[] = [];
  const gates: (() => void)[] = [];
  /** Makes the next storage step wait until `open`. */
  const gate = () => new Promise<void>((resolve) => gates.push(resolve));
  const records = new ProfileRecords(() => current);
  const load = (profile: UserProfile | null, { held = false } = {}) =>
    records.load(profile, async () => {
      if (held) await gate();
      const list = profile ? [...(stored.get(profile.userId) ?? [])] : [];
      if (current !== profile) return false;
      memory = list;
      return true;
    });
  const add = (profile: UserProfile, item: string, { held = false } = {}) =>
    records.update(
      profile,
      { memory: () => memory, stored: async () => stored.get(profile.userId) ?? [] },
      async (list) => {
        if (held) await gate();
        const next = [...list, item];
        stored.set(profile.userId, next);
        return next;
      },
      (next) => (memory = next),
    );
  return {
    load,
    add,
    become: (profile: UserProfile | null) => (current = profile),
    open: () => gates.shift()?.(),
    state: () => ({ ann: stored.get(1), bob: stored.get(2), memory }),
  };
}

const turns = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

describe('a write for one profile', () => {
  it.each([
    {
      name: 'starts from memory while it holds the profile, loaded',
      steps: async (w: ReturnType<typeof world>) => {
        await w.load(ANN);
        await w.add(ANN, 'a1');
      },
      expected: { ann: ['ann', 'a1'], bob: ['bob'], memory: ['ann', 'a1'] },
    },
    {
      name: 'starts from what is stored while memory holds another profile',
      steps: async (w: ReturnType<typeof world>) => {
        w.become(BOB);
        await w.load(BOB);
        await w.add(ANN, 'a1');
      },
      expected: { ann: ['ann', 'a1'], bob: ['bob'], memory: ['bob'] },
    },
    {
      name: 'waits for the profile\u2019s load that has not ended and starts from what it loaded',
      steps: async (w: ReturnType<typeof world>) => {
        const loading = w.load(ANN, { held: true });
        const adding = w.add(ANN, 'a1');
        await turns();
        w.open();
        await Promise.all([loading, adding]);
      },
      expected: { ann: ['ann', 'a1'], bob: ['bob'], memory: ['ann', 'a1'] },
    },
    {
      name: 'that lands while the profile becomes current again is in what its load reads',
      steps: async (w: ReturnType<typeof world>) => {
        w.become(BOB);
        await w.load(BOB);
        const adding = w.add(ANN, 'a1', { held: true });
        await turns();
        w.become(ANN);
        const loading = w.load(ANN);
        w.open();
        await Promise.all([adding, loading]);
      },
      expected: { ann: ['ann', 'a1'], bob: ['bob'], memory: ['ann', 'a1'] },
    },
    {
      name: 'that ends after a switch is not shown, and the next write reads what is stored',
      steps: async (w: ReturnType<typeof world>) => {
        await w.load(ANN);
        const adding = w.add(ANN, 'a1', { held: true });
        await turns();
        w.become(BOB);
        w.open();
        await adding;
        await w.add(ANN, 'a2');
        await w.load(BOB);
      },
      expected: { ann: ['ann', 'a1', 'a2'], bob: ['bob'], memory: ['bob'] },
    },
    {
      name: 'after a load another profile disowned starts from what is stored',
      steps: async (w: ReturnType<typeof world>) => {
        const loading = w.load(ANN, { held: true });
        await turns();
        w.become(BOB);
        w.open();
        await loading;
        await w.add(BOB, 'b1');
      },
      expected: { ann: ['ann'], bob: ['bob', 'b1'], memory: [] },
    },
    {
      name: 'while nobody is signed in starts from what is stored',
      steps: async (w: ReturnType<typeof world>) => {
        await w.load(ANN);
        w.become(null);
        await w.load(null);
        await w.add(ANN, 'a1');
      },
      expected: { ann: ['ann', 'a1'], bob: ['bob'], memory: [] },
    },
  ])('$name', async ({ steps, expected }) => {
    const w = world();
    await steps(w);
    expect(w.state()).toEqual(expected);
  });

  it('runs after the writes queued before it, so none loses another\u2019s change', async () => {
    const w = world();
    await w.load(ANN);
    await Promise.all([w.add(ANN, 'a1', { held: true }), w.add(ANN, 'a2'), (async () => (await turns(), w.open()))()]);
    expect(w.state()).toEqual({ ann: ['ann', 'a1', 'a2'], bob: ['bob'], memory: ['ann', 'a1', 'a2'] });
  });
});
