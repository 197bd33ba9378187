import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import type { RailwaySystem } from '../backend/railway-models';
import { type RailwayWorld, okReply, provideRailwayWorld, settle, user } from '../testing/railway-test-bed';
import { getValidityColor, knowledgeStateClass } from './knowledge-kinds';
import { LineGroupStore } from './line-group.store';
import { RailwaySystemsStore, sortRailwaySystems } from './railway-systems.store';

const SYSTEMS = 'railwaysystem/getAvailableRailwaySystems';
const GROUPS = 'routeknowledgelinegroup/getLineGroups';

const system = (id: number, name: string, shortName?: string): RailwaySystem => ({ id, name, ...(shortName ? { shortName } : {}) });

let world: RailwayWorld;
beforeEach(() => {
  world = provideRailwayWorld();
  world.backend.answer(SYSTEMS, okReply([system(1, 'Bahn', 'B'), system(2, 'Anton', 'a'), system(3, 'C')]));
  world.backend.answer(GROUPS, okReply([
    { id: 1, name: 'Eigene', customLine: true },
    { id: 2, name: 'Netz B', customLine: false, railwaySystemId: 1 },
    { id: 3, name: 'Ohne Netz', customLine: false },
  ]));
});
afterEach(() => world.host.uninstall());

describe('RailwaySystemsStore', () => {
  it('sorts by short name, or name without one, in the locale order', () => {
    expect(sortRailwaySystems([system(1, 'x', 'B'), system(2, 'y', 'a'), system(3, 'C')]).map((s) => s.id)).toEqual([2, 1, 3]);
  });

  it('fetches per session, and chooses every network of each new list, also after a reload', async () => {
    const store = TestBed.inject(RailwaySystemsStore);
    await settle();
    expect(store.railwaySystems().map((s) => s.id)).toEqual([2, 1, 3]);
    expect([...store.selectedRailwaySystemIds()]).toEqual([2, 1, 3]);

    store.deselectAllRailwaySystems();
    expect(store.selectedRailwaySystemIds().size).toBe(0);
    await store.reload();
    expect([...store.selectedRailwaySystemIds()]).toEqual([2, 1, 3]);

    store.changeSelectedRailwaySystemIds([3]);
    expect([...store.selectedRailwaySystemIds()]).toEqual([3]);
    store.selectAllRailwaySystems();
    expect(store.selectedRailwaySystemIds().size).toBe(3);
    expect(world.backend.of(SYSTEMS)).toHaveLength(2);
  });

  it('a reload keeps the old list until the new one arrives; a new session empties it first', async () => {
    const store = TestBed.inject(RailwaySystemsStore);
    await settle();
    let release = () => {};
    world.backend.answer(SYSTEMS, () => new Promise((resolve) => (release = () => resolve(okReply([system(9, 'Neu', 'N')])))));

    const reloading = store.reload();
    await settle();
    expect(store.railwaySystems()).toHaveLength(3);
    release();
    await reloading;
    expect(store.railwaySystems().map((s) => s.id)).toEqual([9]);

    world.currentUser.set(user());
    await settle(2);
    expect(store.railwaySystems()).toEqual([]);
    release();
    await settle();
    expect(store.railwaySystems().map((s) => s.id)).toEqual([9]);
  });

  it('a failed fetch is an error with an empty list', async () => {
    world.backend.answer(SYSTEMS, { status: 500 });
    const store = TestBed.inject(RailwaySystemsStore);
    await settle();

    expect([store.status(), store.railwaySystems()]).toEqual(['error', []]);
  });
});

describe('LineGroupStore', () => {
  it('splits the groups by kind in the backend order, and a reload closes the open group', async () => {
    const store = TestBed.inject(LineGroupStore);
    await settle();
    expect(store.routeKnowledgeLineGroups().map((g) => g.id)).toEqual([1]);
    expect(store.railwaySystemLineGroups().map((g) => g.id)).toEqual([2, 3]);
    expect(world.backend.of(GROUPS)[0]!.body).toBe('');

    const open = store.lineGroups()[1]!;
    store.setSelectedGroup(open);
    expect(store.lineGroups().includes(store.selectedGroup()!)).toBe(true);
    await store.reload();
    expect(store.lineGroups().includes(store.selectedGroup()!)).toBe(false);
  });
});

describe('knowledge states', () => {
  it.each([
    ['valid', 'greenyellow', 'valid-knowledge'],
    ['endangered', 'orange', 'endangered-knowledge'],
    ['expired', 'red', 'expired-knowledge'],
    ['acquiring', '#f930f4', 'acquiring-knowledge'],
    ['none', '', 'none-knowledge'],
    ['toString', '', 'toString-knowledge'],
    [undefined, '', ''],
  ])('%s: map colour "%s", row class "%s"', (state, colour, rowClass) => {
    expect([getValidityColor(state), knowledgeStateClass(state)]).toEqual([colour, rowClass]);
  });
});
