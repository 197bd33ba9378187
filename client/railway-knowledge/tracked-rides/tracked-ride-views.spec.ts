import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import type { TrackedRide, TrackedRideStation } from '../backend/railway-models';
import { type RailwayWorld, answerRailwayUser, okReply, provideRailwayWorld, provideRecordedToasts, settle } from '../testing/railway-test-bed';
import { RailwayUserStore } from '../user/railway-user.store';
import { SelectedRideStationListComponent } from './selected-ride-station-list.component';
import { gapAt, type TrackedRideGap } from './tracked-ride-gaps';
import { TrackedRidesTableComponent } from './tracked-rides.page';
import { TrackedRideStore } from './tracked-ride.store';

registerAppIcons();

const st = (id: number, extra: Partial<TrackedRideStation> = {}): TrackedRideStation => ({ id, name: `S${id}`, idCode: `C${id}`, ...extra });
const RIDE: TrackedRide = { id: 8, trainNumber: 'RE 1', createdAt: '2026-12-01', startStation: { idCode: 'C1', enhancedName: 'S1 (C1)' } };

let world: RailwayWorld;
beforeEach(async () => {
  vi.stubGlobal('IntersectionObserver', class { observe() {} unobserve() {} disconnect() {} takeRecords() { return []; } });
  world = provideRailwayWorld();
  provideRecordedToasts();
  TestBed.configureTestingModule({ providers: [provideTextsAsKeys(), provideRouter([]), provideIonicAngular({ mode: 'md' })] });
  answerRailwayUser(world.backend);
  world.backend.answer('trackedride/getTrackedRides', okReply([]));
  TestBed.inject(RailwayUserStore);
  await settle();
});
afterEach(() => {
  world.host.uninstall();
  vi.unstubAllGlobals();
});

describe('the tracked-ride views', { timeout: 20_000 }, () => {
  it('the list flags failed rides and leaves a missing end station empty', async () => {
    const fixture = TestBed.createComponent(TrackedRidesTableComponent);
    fixture.componentRef.setInput('rides', [RIDE, { ...RIDE, id: 9, failed: true, endStation: { enhancedName: 'S2 (C2)' } }]);
    await fixture.whenStable();
    const rows = [...(fixture.nativeElement as HTMLElement).querySelectorAll('tr.tracked-ride-row')];
    expect(rows.map((row) => [!!row.querySelector('.failed-ride'), [...row.querySelectorAll('td')].slice(1).map((td) => td.textContent?.trim())])).toEqual([
      [false, ['S1 (C1)', '', 'RE 1', '2026-12-01']],
      [true, ['S1 (C1)', 'S2 (C2)', 'RE 1', '2026-12-01']],
    ]);
  });

  it('trash on the middle station only while no gap is selected; a gap bar picks within bounds only', async () => {
    const store = TestBed.inject(TrackedRideStore);
    const stations = [st(1, { nextIsMissing: true }), st(2), st(3, { nextIsMissing: true })];
    const fixture = TestBed.createComponent(SelectedRideStationListComponent);
    fixture.componentRef.setInput('selectedRide', RIDE);
    fixture.componentRef.setInput('stationList', stations);
    const picked: TrackedRideGap[] = [];
    fixture.componentInstance.gapSelected.subscribe((gap) => picked.push(gap));
    await fixture.whenStable();
    const element = fixture.nativeElement as HTMLElement;
    const trashOn = () => [...element.querySelectorAll('.station-item')].filter((item) => item.querySelector('.delete-station')).map((item) => item.getAttribute('data-id'));
    expect(trashOn()).toEqual(['2']);

    const bars = () => [...element.querySelectorAll<HTMLElement>('.gap-bar')];
    expect(bars()).toHaveLength(2);
    bars()[1].click();
    bars()[0].click();
    expect(picked).toEqual([gapAt(stations, 0)]);
    expect(picked[0].previousStation).toBeUndefined();

    store.setSelectedGap(picked[0]);
    fixture.detectChanges();
    await fixture.whenStable();
    expect(trashOn()).toEqual([]);
    expect(bars().map((bar) => bar.classList.contains('selected-gap'))).toEqual([true, false]);
    bars()[0].click();
    expect(picked).toHaveLength(1);
    store.resetNextAvailableStationsAndJunctionData();
    fixture.detectChanges();
    await fixture.whenStable();
    expect(bars().map((bar) => bar.classList.contains('selected-gap'))).toEqual([false, false]);
  });
});
