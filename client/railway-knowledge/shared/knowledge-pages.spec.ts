import { type Type } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { AlertController, provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { LocoTypeKnowledgePage } from '../loco-types/loco-type-knowledge.page';
import { StationKnowledgePage } from '../stations/station-knowledge.page';
import { SchedulerOverviewMode } from '../stores/knowledge-kinds';
import { KnowledgeViewStore } from '../stores/knowledge-view.store';
import { type RailwayWorld, answerRailwayUser, okReply, provideRailwayWorld, provideRecordedToasts, settle } from '../testing/railway-test-bed';
import { RailwayUserStore } from '../user/railway-user.store';

registerAppIcons();

const station = (id: number, name: string) => ({ id, name, idCode: `C${id}` });
let world: RailwayWorld;
let confirmed: string[];

beforeEach(() => {
  vi.stubGlobal('IntersectionObserver', class { observe() {} unobserve() {} disconnect() {} takeRecords() { return []; } });
  world = provideRailwayWorld();
  provideRecordedToasts();
  confirmed = [];
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      provideRouter([]),
      provideIonicAngular({ mode: 'md' }),
      // Every alert is answered "Yes" at once; its header is kept.
      { provide: AlertController, useValue: { create: async (options: { header: string }) => ({ present: async () => void confirmed.push(options.header), onDidDismiss: async () => ({ role: 'confirm' }) }) } },
    ],
  });
  world.backend.answer('stationknowledge/getCustomerStations', okReply([
    { station: station(1, 'Kiel'), canBeUpdated: true },
    { station: station(2, 'Bremen'), canBeUpdated: false },
    { station: station(3, 'Hamburg'), canBeUpdated: true },
  ]));
  world.backend.answer('stationknowledge/getUserStationKnowledge', okReply([
    { station: station(1, 'Kiel'), state: 'valid', knowledgeUntil: '01.01.2027', lastActivity: '01.01.2026' },
    { station: station(2, 'Bremen'), state: 'valid' },
    { station: station(3, 'Hamburg'), state: 'endangered' },
  ]));
  world.backend.answer('locotypeknowledge/getLocoTypes', okReply([{ id: 1, locoTypeShort: 'BR 101', active: true }, { id: 2, locoTypeShort: 'BR 218', active: false }]));
  world.backend.answer('locotypeknowledge/getUserLocoTypeKnowledge', okReply([]));
});
afterEach(() => {
  world.host.uninstall();
  vi.unstubAllGlobals();
  TestBed.inject(KnowledgeViewStore).setFilterForSoonExpiringKnowledge(false);
});

async function render(page: Type<unknown>, rights: Record<string, string> = {}) {
  answerRailwayUser(world.backend, 31, rights);
  TestBed.inject(RailwayUserStore);
  const fixture = TestBed.createComponent(page);
  const element = fixture.nativeElement as HTMLElement;
  const stable = async () => {
    await settle(4);
    await fixture.whenStable();
  };
  await stable();
  const row = (id: number) => element.querySelector<HTMLElement>(`tr.knowledge-row[data-id="${id}"]`)!;
  const clickCell = async (id: number) => {
    row(id).querySelector<HTMLElement>('td.update-cell')!.click();
    await stable();
  };
  return { element, stable, row, clickCell, has: (css: string) => !!element.querySelector(css) };
}

// Rendered with Ionic's components, they take seconds on a busy machine.
describe('the station and loco-type pages', { timeout: 20_000 }, () => {
  it('ticks only updatable stations, shows no action without a tick, and deletes with the station right "create"', async () => {
    const { element, row, clickCell, has, stable } = await render(StationKnowledgePage, { stationKnowledge: 'create' });
    expect(TestBed.inject(KnowledgeViewStore).schedulerOverviewMode()).toBe(SchedulerOverviewMode.StationKnowledge);
    expect([!!row(1).querySelector('ion-checkbox'), !!row(2).querySelector('ion-checkbox')]).toEqual([true, false]);
    expect(row(3).className).toContain('endangered-knowledge');
    expect([has('.update-button'), has('.delete-button')]).toEqual([false, false]);

    await clickCell(2);
    expect(has('.update-button')).toBe(false);
    await clickCell(1);
    expect([has('.update-button'), has('.delete-button')]).toEqual([true, true]);

    // A ticked row the filter hides is deleted too.
    TestBed.inject(KnowledgeViewStore).setFilterForSoonExpiringKnowledge(true);
    await stable();
    expect(row(1)).toBeNull();
    world.backend.answer('stationknowledge/deleteUserStationKnowledge', okReply('ok'));
    element.querySelector<HTMLElement>('.delete-button')!.click();
    await stable();
    expect(confirmed).toEqual(['railwayKnowledge.deleteStationKnowledge']);
    expect(world.backend.of('stationknowledge/deleteUserStationKnowledge').map((r) => r.fields['data'])).toEqual(['{"stationIds":[1]}']);
    expect(has('.update-button')).toBe(false);
  });

  it.each([
    { page: StationKnowledgePage, rights: { stationKnowledge: 'write', locoTypeKnowledge: 'create' }, tick: 1 },
    { page: LocoTypeKnowledgePage, rights: { stationKnowledge: 'create', locoTypeKnowledge: 'write' }, tick: 1 },
  ])('the delete button follows the kind\'s own right ($rights)', async ({ page, rights, tick }) => {
    const { clickCell, has } = await render(page, rights);
    await clickCell(tick);
    expect([has('.update-button'), has('.delete-button')]).toEqual([true, false]);
  });

  it('lists every loco type, an inactive one greyed and without a tick', async () => {
    const { row, clickCell, has } = await render(LocoTypeKnowledgePage, { locoTypeKnowledge: 'create' });
    expect(TestBed.inject(KnowledgeViewStore).schedulerOverviewMode()).toBe(SchedulerOverviewMode.LocoTypeKnowledge);
    expect(row(2).className).toContain('locoTypeNotActive');
    expect(row(2).querySelector('ion-checkbox')).toBeNull();
    await clickCell(2);
    expect(has('.update-button')).toBe(false);
    await clickCell(1);
    expect([has('.update-button'), has('.delete-button')]).toEqual([true, true]);
  });
});
