import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import type { KnowledgeLocoType } from '../backend/railway-models';
import { type RailwayWorld, answerRailwayUser, okReply, provideRailwayWorld, provideRecordedToasts, refusedReply, settle } from '../testing/railway-test-bed';
import { RailwayUserStore } from '../user/railway-user.store';
import { LocoTypeStore, locoTypeRows, sortLocoTypes } from './loco-type.store';

const loco = (id: number, locoTypeShort: string, active?: boolean): KnowledgeLocoType => ({ id, locoTypeShort, ...(active === undefined ? {} : { active }) });
const ADD = 'locotypeknowledge/addUserLocoTypeKnowledge';

let world: RailwayWorld;
let toasts: { shown: [string, string][] };
beforeEach(async () => {
  world = provideRailwayWorld();
  toasts = provideRecordedToasts();
  TestBed.configureTestingModule({ providers: [provideTextsAsKeys()] });
  answerRailwayUser(world.backend);
  world.backend.answer('locotypeknowledge/getLocoTypes', okReply([loco(1, 'B', true), loco(2, 'C', false), loco(3, 'A', true), loco(4, 'D')]));
  world.backend.answer('locotypeknowledge/getUserLocoTypeKnowledge', okReply([{ locomotionTypeId: 3, state: 'endangered', lastDrivenAt: '2026-01-02' }]));
  TestBed.inject(RailwayUserStore);
  await settle();
});
afterEach(() => world.host.uninstall());

describe('loco types', () => {
  it('lists the active ones first, each part by short name; a missing flag is inactive', async () => {
    expect(sortLocoTypes([loco(1, 'B', true), loco(2, 'C', false), loco(3, 'A', true), loco(4, 'a')]).map((l) => l.locoTypeShort)).toEqual(['A', 'B', 'a', 'C']);
    const store = TestBed.inject(LocoTypeStore);
    await settle();
    expect(store.activeLocoTypes().map((l) => l.id)).toEqual([3, 1]);
  });

  it.each([
    { filter: false, rows: [[3, 'endangered'], [1, undefined], [2, undefined], [4, undefined]] },
    { filter: true, rows: [[3, 'endangered']] },
  ])('a row per loco type with the user entry; the filter on: $filter', ({ filter, rows }) => {
    const types = sortLocoTypes([loco(1, 'B', true), loco(2, 'C', false), loco(3, 'A', true), loco(4, 'D')]);
    const built = locoTypeRows(types, [{ locomotionTypeId: 3, state: 'endangered' }], filter);
    expect(built.map((row) => [row.locoType.id, row.state])).toEqual(rows);
    expect(built.find((row) => row.locoType.id === 4)?.active ?? false).toBe(false);
  });

  it('adds one after another with the date and user, then reloads once', async () => {
    world.backend.answer(ADD, okReply('ok'));
    const store = TestBed.inject(LocoTypeStore);
    await settle();

    await expect(store.updateLocoTypeKnowledge([3, 1, 2], new Date(2026, 2, 1, 0, 15))).resolves.toBe(true);
    await settle();
    expect(world.backend.of(ADD).map((r) => r.body)).toEqual([3, 1, 2].map((id) => `locoType=${id}&validity=2026-03-01&userId=31`));
    expect(world.backend.of('locotypeknowledge/getUserLocoTypeKnowledge')).toHaveLength(2);
    expect(toasts.shown).toEqual([['success', 'railwayKnowledge.updateLocoTypeKnowledgeSuccessMessage']]);
  });

  it.each([
    { backendError: 'sessionTimeout', toasts: [] },
    { backendError: 'kaputt', toasts: [['error', 'railwayKnowledge.updateLocoTypeKnowledgeErrorMessage']] },
  ])('stops at the first failure ($backendError), keeps the ones sent and reloads them', async ({ backendError, toasts: shown }) => {
    let calls = 0;
    world.backend.answer(ADD, () => (++calls === 2 ? refusedReply(backendError) : okReply('ok')));
    const store = TestBed.inject(LocoTypeStore);
    await settle();

    await expect(store.updateLocoTypeKnowledge([3, 1, 2], new Date(2026, 2, 1))).resolves.toBe(false);
    await settle();
    expect(world.backend.of(ADD).map((r) => r.fields['locoType'])).toEqual(['3', '1']);
    expect(toasts.shown).toEqual(shown);
    expect(world.backend.of('locotypeknowledge/getUserLocoTypeKnowledge')).toHaveLength(2);
  });

  it.each([
    { userId: 31, body: 'locoType=4&validity=2027-01-01&userId=31' },
    { userId: undefined, body: 'locoType=4&validity=2027-01-01' },
  ])('an add with user id $userId', async ({ userId, body }) => {
    world.backend.answer(ADD, okReply({ anything: true }));
    const store = TestBed.inject(LocoTypeStore);
    await settle();

    await expect(store.addUserLocoTypeKnowledge(4, '2027-01-01', userId)).resolves.toEqual({ anything: true });
    expect(world.backend.of(ADD).map((r) => r.body)).toEqual([body]);
    expect(toasts.shown).toEqual([]);
    expect(world.logger.texts('info')).toContain('LocoTypeStore: Locomotive type knowledge added.');
  });

  it('deletes in one request', async () => {
    world.backend.answer('locotypeknowledge/deleteUserLocoTypeKnowledge', okReply('ok'));
    const store = TestBed.inject(LocoTypeStore);
    await settle();

    await expect(store.deleteLocoTypeKnowledge([1, 3])).resolves.toBe(true);
    expect(world.backend.of('locotypeknowledge/deleteUserLocoTypeKnowledge').map((r) => r.body)).toEqual(['data=%7B%22locoTypeIds%22:%5B1,3%5D%7D&userId=31']);
    expect(toasts.shown).toEqual([['success', 'railwayKnowledge.deleteLocoTypeKnowledgeSuccessMessage']]);
  });
});
