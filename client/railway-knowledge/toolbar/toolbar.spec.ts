import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ToastService } from '../../core/dialogs/toast.service';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import type { RailwaySystem } from '../backend/railway-models';
import { RIGHTS_FAILURE } from '../backend/railway-reply';
import { OVERFLOW_BUTTON_PX, fittingTabCount } from '../frame/knowledge-tabs';
import { SchedulerOverviewMode } from '../stores/knowledge-kinds';
import { KnowledgeViewStore } from '../stores/knowledge-view.store';
import { type RailwayWorld, okReply, provideRailwayWorld, refusedReply, settle } from '../testing/railway-test-bed';
import { RailwayUserStore } from '../user/railway-user.store';
import { ExportToUserFileBoxButtonComponent } from './export-to-userfilebox-button.component';
import { KnowledgeExportService } from './knowledge-export.service';
import { chosenRailwaySystemsText } from './railway-system-select.component';

describe('fitting the tabs', () => {
  const widths = [100, 120, 140, 130, 110];
  it.each([
    { name: 'all fit with room to spare', bar: 601, count: 5 },
    { name: 'the sum equals the width: the button is reserved', bar: 600, count: 4 },
    { name: 'a tab ending exactly at the width does not fit', bar: 36 + 100 + 120 + 140, count: 2 },
    { name: 'a pixel more and it does', bar: 36 + 100 + 120 + 140 + 1, count: 3 },
    { name: 'not even the first', bar: 120, count: 0 },
  ])('$name: $count', ({ bar, count }) => {
    expect(OVERFLOW_BUTTON_PX).toBe(36);
    expect(fittingTabCount(widths, bar)).toBe(count);
  });
});

describe('the closed network select', () => {
  const system = (id: number, shortName?: string): RailwaySystem => ({ id, name: `N${id}`, ...(shortName ? { shortName } : {}) });
  it.each([
    { chosen: [1, 2, 3], text: 'A1,,C2' },
    { chosen: [3, 1], text: 'A1,C2' },
    { chosen: [], text: undefined },
  ])('$chosen reads $text', ({ chosen, text }) => {
    expect(chosenRailwaySystemsText([system(1, 'A1'), system(2), system(3, 'C2')], new Set(chosen))).toBe(text);
  });
});

describe('the export', () => {
  let world: RailwayWorld;
  const toasts = { showSuccessMessage: vi.fn(async () => undefined), showErrorMessage: vi.fn(async () => undefined) };

  beforeEach(async () => {
    world = provideRailwayWorld();
    TestBed.configureTestingModule({ providers: [provideTextsAsKeys(), provideRouter([]), { provide: ToastService, useValue: toasts }] });
    world.backend.answer('railwayknowledge/getUserInformation', okReply({ id: 31 }));
    TestBed.inject(RailwayUserStore);
    await settle();
    toasts.showSuccessMessage.mockClear();
    toasts.showErrorMessage.mockClear();
  });
  afterEach(() => world.host.uninstall());

  it.each([
    { kind: SchedulerOverviewMode.RailwayKnowledge, path: 'railwayknowledge/exportToUserFileBox' },
    { kind: SchedulerOverviewMode.StationKnowledge, path: 'stationknowledge/exportToUserFileBox' },
    { kind: SchedulerOverviewMode.LocoTypeKnowledge, path: 'locotypeknowledge/exportToUserFileBox' },
  ])('exports the kind on screen ($kind) to $path for the selected user', async ({ kind, path }) => {
    world.backend.answer(path, okReply(null));
    TestBed.inject(KnowledgeViewStore).changeSchedulerOverviewMode(kind);

    await TestBed.inject(KnowledgeExportService).exportToUserFileBox();
    expect(world.backend.of(path).map((r) => r.body)).toEqual(['user=31']);
  });

  async function renderButton() {
    const fixture = TestBed.createComponent(ExportToUserFileBoxButtonComponent);
    await fixture.whenStable();
    const button = () => fixture.nativeElement.querySelector('ion-button') as HTMLIonButtonElement;
    return { fixture, button };
  }

  it('is disabled with a spinner while it runs, so a second click sends nothing, then shows the success toast', async () => {
    let release = () => {};
    world.backend.answer('railwayknowledge/exportToUserFileBox', () => new Promise((resolve) => (release = () => resolve(okReply('ok')))));
    const { fixture, button } = await renderButton();

    button().click();
    await settle();
    await fixture.whenStable();
    expect(button().disabled).toBe(true);
    expect(fixture.nativeElement.querySelector('ion-spinner')).not.toBeNull();
    button().click();
    await fixture.componentInstance.export();
    release();
    await settle();
    await fixture.whenStable();

    expect(world.backend.of('railwayknowledge/exportToUserFileBox')).toHaveLength(1);
    expect(toasts.showSuccessMessage).toHaveBeenCalledWith('railwayKnowledge.exportSuccessfully');
    expect(button().disabled).toBe(false);
  });

  it.each([
    { reply: refusedReply('Kein Postfach'), message: 'Kein Postfach' },
    { reply: { status: 500 }, message: 'HTTP 500 Internal Server Error' },
    { reply: refusedReply(RIGHTS_FAILURE), message: RIGHTS_FAILURE },
  ])('a failure shows the failed toast with "$message"', async ({ reply, message }) => {
    world.backend.answer('railwayknowledge/exportToUserFileBox', reply);
    const { fixture } = await renderButton();

    await fixture.componentInstance.export();
    expect(toasts.showErrorMessage).toHaveBeenCalledWith('railwayKnowledge.exportFailed', message);
    expect(toasts.showSuccessMessage).not.toHaveBeenCalled();
    expect(fixture.componentInstance.running()).toBe(false);
  });
});
