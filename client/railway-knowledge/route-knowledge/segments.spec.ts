import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { toLocalDateString } from '../../core/clock/calendar';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import type { LineInformation, UserSegmentKnowledge } from '../backend/railway-models';
import { pickedDay } from '../stores/picked-day';
import { type RailwayWorld, answerRailwayUser, okReply, provideRailwayWorld, provideRecordedToasts, refusedReply, settle } from '../testing/railway-test-bed';
import { RailwayUserStore } from '../user/railway-user.store';
import { SEGMENT_RESULTS, UserSegmentKnowledgeService } from './user-segment-knowledge.service';

const SEGMENTS = 'routeknowledge/getUserSegmentKnowledgeForRouteKnowledgeLine';
const UPDATE = 'syncrideknowledge/updateRouteKnowledge';
const line: LineInformation = { lineId: 1, customLine: true, routeknowledgeLineId: 40 };
const segment = (segmentId: number, knowledgeState: string): UserSegmentKnowledge => ({ segmentId, knowledgeState });

let world: RailwayWorld;
let toasts: { shown: [string, string][] };
let service: UserSegmentKnowledgeService;
beforeEach(async () => {
  world = provideRailwayWorld();
  toasts = provideRecordedToasts();
  TestBed.configureTestingModule({ providers: [provideTextsAsKeys(), UserSegmentKnowledgeService] });
  answerRailwayUser(world.backend);
  world.backend.answer(SEGMENTS, okReply([segment(7, 'valid'), segment(3, 'endangered'), segment(9, 'expired'), segment(4, 'endangered')]));
  TestBed.inject(RailwayUserStore);
  await settle();
  service = TestBed.inject(UserSegmentKnowledgeService);
  service.setLine(line);
  await settle();
});
afterEach(() => world.host.uninstall());

const shownIds = () => service.userSegmentKnowledgeInformation().map((s) => s.segmentId);

describe('the segments of a line', () => {
  it('keeps only "endangered" with the filter on, and "Select all" takes the shown ones', () => {
    expect(shownIds()).toEqual([7, 3, 9, 4]);
    service.setFilterForSoonExpiringKnowledge(true);
    expect(shownIds()).toEqual([3, 4]);
    service.selectAllSegments();
    expect([...service.selectedSegmentIds()]).toEqual([3, 4]);
  });

  it('sends the selection in its order, hidden ones included, with the local day', async () => {
    world.backend.answer(UPDATE, okReply('ok'));
    for (const id of [7, 3, 9]) service.segmentSelectCheckboxChange(id, true);
    service.segmentSelectCheckboxChange(3, false);
    service.segmentSelectCheckboxChange(3, true);
    service.setFilterForSoonExpiringKnowledge(true);

    await service.updateKnowledge(new Date(2025, 2, 5));
    await settle();
    expect(world.backend.of(UPDATE).map((r) => r.body)).toEqual(['segmentIds=7,9,3&lastDrivenDate=2025-03-05&user=31']);
    expect(service.selectedSegmentIds().size).toBe(0);
    expect(world.backend.of(SEGMENTS)).toHaveLength(2);
    expect(toasts.shown).toEqual([['success', SEGMENT_RESULTS.updated]]);
  });

  it.each([
    { name: 'another result', reply: okReply('partly') },
    { name: 'a refusal', reply: refusedReply('kaputt') },
    { name: 'HTTP 500', reply: { status: 500 } },
  ])('$name keeps the selection and says the update failed', async ({ reply }) => {
    world.backend.answer(UPDATE, reply);
    service.segmentSelectCheckboxChange(7, true);

    await service.updateKnowledge(new Date(2025, 2, 5));
    expect([...service.selectedSegmentIds()]).toEqual([7]);
    expect(toasts.shown).toEqual([['error', SEGMENT_RESULTS.notUpdated]]);
    expect(world.backend.of(SEGMENTS)).toHaveLength(1);
  });

  it('deletes the selection; nothing selected sends nothing', async () => {
    world.backend.answer('syncrideknowledge/deleteRouteKnowledge', okReply('ok'));
    await service.deleteKnowledge();
    expect(world.backend.of('syncrideknowledge/deleteRouteKnowledge')).toEqual([]);

    service.segmentSelectCheckboxChange(9, true);
    await service.deleteKnowledge();
    expect(world.backend.of('syncrideknowledge/deleteRouteKnowledge').map((r) => r.body)).toEqual(['segmentIds=9&user=31']);
    expect(toasts.shown).toEqual([['success', SEGMENT_RESULTS.deleted]]);
  });

  it('a failed load leaves no rows', async () => {
    world.backend.answer(SEGMENTS, { status: 500 });
    service.setLine({ ...line });
    await settle();
    expect(shownIds()).toEqual([]);
  });
});

describe('the picked day', () => {
  afterEach(() => vi.unstubAllEnvs());
  it.each([
    { tz: 'Pacific/Auckland', value: '2025-03-05T00:30:00+13:00' },
    { tz: 'America/Los_Angeles', value: '2025-03-05T23:30:00-08:00' },
    { tz: 'Europe/Berlin', value: '2025-03-05' },
  ])('under $tz "$value" is 5 March', ({ tz, value }) => {
    vi.stubEnv('TZ', tz);
    expect(new Date(2025, 2, 5).getTimezoneOffset()).toBe(tz === 'Europe/Berlin' ? -60 : tz === 'Pacific/Auckland' ? -780 : 480);
    const day = pickedDay(value);
    expect([toLocalDateString(day), day.getHours(), day.getMinutes()]).toEqual(['2025-03-05', 0, 0]);
  });
});
