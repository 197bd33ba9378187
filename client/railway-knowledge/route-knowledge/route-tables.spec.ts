import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { RailwayKnowledgeViews } from '../stores/knowledge-kinds';
import { KnowledgeViewStore } from '../stores/knowledge-view.store';
import { LineGroupStore } from '../stores/line-group.store';
import { type RailwayWorld, answerRailwayUser, okReply, provideRailwayWorld, provideRecordedToasts, settle } from '../testing/railway-test-bed';
import { RailwayUserStore } from '../user/railway-user.store';
import { LineGroupTableComponent } from './line-group-table.component';

registerAppIcons();

let world: RailwayWorld;

beforeEach(() => {
  // The date picker watches its visibility.
  vi.stubGlobal('IntersectionObserver', class { observe() {} unobserve() {} disconnect() {} takeRecords() { return []; } });
  world = provideRailwayWorld();
  provideRecordedToasts();
  TestBed.configureTestingModule({ providers: [provideTextsAsKeys(), provideRouter([]), provideIonicAngular({ mode: 'md' })] });
  world.backend.answer('routeknowledgelinegroup/getLineGroups', okReply([
    { id: 1, name: 'Eigene', customLine: true },
    { id: 2, name: 'Mehr', customLine: true },
    { id: 3, name: 'Netz', customLine: false, railwaySystemId: 11 },
    { id: 4, name: 'Ohne Netz', customLine: false },
  ]));
  world.backend.answer('railwaysystem/getAvailableRailwaySystems', okReply([{ id: 11, name: 'Nord' }, { id: 12, name: 'Süd' }]));
  world.backend.answer('routeknowledge/getRouteKnowledgeLineInformationForGroup', (request) =>
    okReply([
      { lineId: 10 + Number(request.fields['groupId']), lineName: `L${request.fields['groupId']}`, customLine: true, routeknowledgeLineId: 40, hasSoonExpiringKnowledge: true, coverage: 50, validCoverage: 25 },
      { lineId: 20 + Number(request.fields['groupId']), lineName: 'Ohne', customLine: true, routeknowledgeLineId: 41, hasSoonExpiringKnowledge: false },
    ]),
  );
  world.backend.answer('routeknowledge/getUserSegmentKnowledgeForRouteKnowledgeLine', okReply([
    { segmentId: 7, startStation: 'A', destination: 'B', knowledgeState: 'valid', externalVideoIds: [] },
    { segmentId: 3, startStation: 'B', destination: 'C', knowledgeState: 'endangered', externalVideoIds: ['v1'] },
  ]));
});
afterEach(() => {
  world.host.uninstall();
  vi.unstubAllGlobals();
});

async function render(rights: Record<string, string> = {}) {
  answerRailwayUser(world.backend, 31, rights);
  TestBed.inject(RailwayUserStore);
  const fixture = TestBed.createComponent(LineGroupTableComponent);
  const element = fixture.nativeElement as HTMLElement;
  const stable = async () => {
    await settle(4);
    await fixture.whenStable();
  };
  await stable();
  const click = async (css: string) => {
    element.querySelector<HTMLElement>(css)!.click();
    await stable();
  };
  const texts = (css: string) => [...element.querySelectorAll(css)].map((el) => el.textContent?.replace(/\s+/g, ' ').trim());
  return { fixture, element, stable, click, texts };
}

// Rendered with Ionic's components, they take seconds on a busy machine.
describe('the route-knowledge tables', { timeout: 20_000 }, () => {
  it('opens a group with its lines, the page filter hiding lines without soon-expiring knowledge', async () => {
    const { click, texts, stable } = await render();
    expect(texts('tr.group-row')).toEqual(['Eigene', 'Mehr']);

    await click('tr.group-row[data-group-id="1"]');
    expect(texts('tr.line-row td:nth-child(2)')).toEqual(['L1', 'Ohne']);
    expect(texts('tr.line-row td:nth-child(7)')[0]).toBe('50 %');
    TestBed.inject(KnowledgeViewStore).setFilterForSoonExpiringKnowledge(true);
    await stable();
    expect(texts('tr.line-row td:nth-child(2)')).toEqual(['L1']);
    TestBed.inject(KnowledgeViewStore).setFilterForSoonExpiringKnowledge(false);
  });

  it('shows in the network overview only chosen networks\' groups that name one', async () => {
    const { texts, stable } = await render();
    TestBed.inject(KnowledgeViewStore).changeKnowledgeOverviewState(RailwayKnowledgeViews.RailwaySystem);
    await stable();
    expect(texts('tr.group-row')).toEqual(['Netz']);
    TestBed.inject(KnowledgeViewStore).changeKnowledgeOverviewState(RailwayKnowledgeViews.Line);
  });

  it('a click in the update cell toggles; the checkbox sets and its click does not count for the cell', async () => {
    const { click, element, stable } = await render();
    await click('tr.group-row[data-group-id="1"]');
    await click('tr.line-row[data-line-id="11"]');
    const checkbox = (id: number) => element.querySelector(`tr.segment-row[data-segment-id="${id}"] ion-checkbox`) as HTMLElement & { checked: boolean };
    const checked = () => [7, 3].filter((id) => checkbox(id).checked);

    await click('tr.segment-row[data-segment-id="3"] td.update-cell');
    await click('tr.segment-row[data-segment-id="7"] td.update-cell');
    expect(checked()).toEqual([7, 3]);
    await click('tr.segment-row[data-segment-id="7"] td.update-cell');
    expect(checked()).toEqual([3]);

    // The checkbox's own change counts once: a click that also reached the cell would undo it.
    checkbox(7).click();
    await stable();
    expect(checked()).toEqual([7, 3]);
    checkbox(7).click();
    await stable();
    expect(checked()).toEqual([3]);
    expect(element.querySelector('tr.segment-row[data-segment-id="3"]')!.className).toContain('endangered-knowledge');
    expect(element.querySelectorAll('.video-button')).toHaveLength(1);
  });

  it('opening another group closes the open one with its line and selection', async () => {
    const { click, element } = await render();
    await click('tr.group-row[data-group-id="1"]');
    await click('tr.line-row[data-line-id="11"]');
    await click('tr.segment-row[data-segment-id="3"] td.update-cell');
    expect(element.querySelector('.update-button')).not.toBeNull();

    await click('tr.group-row[data-group-id="2"]');
    expect(element.querySelector('tr.line-row[data-line-id="11"]')).toBeNull();
    expect(element.querySelector('client-pages-railway-knowledge-route-knowledge-user-segment-information-table')).toBeNull();
    await click('tr.group-row[data-group-id="1"]');
    await click('tr.line-row[data-line-id="11"]');
    expect(element.querySelector('.update-button')).toBeNull();
    expect(world.backend.of('routeknowledge/getUserSegmentKnowledgeForRouteKnowledgeLine')).toHaveLength(2);
    expect(TestBed.inject(LineGroupStore).selectedGroup()?.id).toBe(1);
  });

  it.each([
    { right: 'create', deletable: true },
    { right: 'write', deletable: false },
  ])('with the route-knowledge right "$right" the delete button shows: $deletable', async ({ right, deletable }) => {
    const { click, element } = await render({ railwayKnowledge: right });
    await click('tr.group-row[data-group-id="1"]');
    await click('tr.line-row[data-line-id="11"]');
    expect(element.querySelector('.update-button')).toBeNull();
    await click('tr.segment-row[data-segment-id="7"] td.update-cell');

    expect(!!element.querySelector('.update-button')).toBe(true);
    expect(!!element.querySelector('.delete-button')).toBe(deletable);
  });
});
