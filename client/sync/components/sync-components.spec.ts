import { Component, ErrorHandler, Provider } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { DiagnosticError } from '../../core/diagnostics/diagnostic-error';
import { registerAppIcons } from '../../core/icons/app-icons';
import { InitialSynchronizationPage } from '../initial-synchronization.page';
import { SyncTask } from '../sync-task';
import { MAIN_SYNC_TASKS, SynchronizationService } from '../synchronization.service';
import { type SyncTestBed, acceptingServer, setUpSyncTestBed } from '../testing/sync-test-bed';
import { SyncErrorsComponent } from './sync-errors.component';
import { PANEL_REFRESH_MS, SyncPanelComponent } from './sync-panel.component';
import { MONOTONIC_CLOCK } from '../progress/synchronization-progress.service';
import type { SynchronizationProgress } from '../progress/progress-record';
import { provideTestTexts } from '../../testing/test-texts';
import { DOWNLOAD_PROGRESS } from '../testing/download-progress';
import { SyncWidgetComponent } from './sync-widget.component';

beforeAll(() => registerAppIcons());
// The dialog layer asks for the safe areas through media queries.
beforeEach(() => vi.stubGlobal('matchMedia', () => ({ matches: false, addEventListener: () => {}, removeEventListener: () => {} })));
afterEach(() => {
  document.querySelectorAll('ion-modal').forEach((modal) => modal.remove());
  TestBed.resetTestingModule();
  vi.unstubAllGlobals();
});

function gate(): { promise: Promise<void>; open: () => void } {
  let open!: () => void;
  const promise = new Promise<void>((resolve) => (open = resolve));
  return { promise, open };
}

/** What the one area task of these runs does: wait for the test, then collect errors or not. */
const script = { taskGate: undefined as Promise<void> | undefined, errors: [] as [string, string][] };

class FormsTask extends SyncTask {
  static readonly taskName = 'FormSyncSynchronizationTask';
  getTaskName(): string {
    return FormsTask.taskName;
  }
  async executeSyncTask(): Promise<void> {
    await this.progress.updateTaskDescription('syncTask.FormSyncSynchronizationTask');
    await script.taskGate;
    for (const [category, message] of script.errors) this.addSyncError(category, message, new DiagnosticError(message, { phase: 'test' }));
  }
}

@Component({ template: '' })
class HomeStandIn {}

function setUp(server = acceptingServer(), providers: Provider[] = []): SyncTestBed {
  script.taskGate = undefined;
  script.errors = [];
  return setUpSyncTestBed({
    server,
    providers: [
      provideIonicAngular({ mode: 'md', animated: false, useSetInputAPI: true }),
      provideRouter([{ path: 'home', component: HomeStandIn }]),
      { provide: MAIN_SYNC_TASKS, useValue: [FormsTask] },
      ...providers,
    ],
  });
}

/** Lets the run's turns pass and the fixture render them. */
const settler = (fixture: ComponentFixture<unknown>) => async () => {
  for (let round = 0; round < 5; round++) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    await fixture.whenStable();
  }
};

async function renderWidget() {
  const fixture = TestBed.createComponent(SyncWidgetComponent);
  fixture.componentRef.setInput('isWidget', true);
  await fixture.whenStable();
  const element = fixture.nativeElement as HTMLElement;
  const settle = settler(fixture);
  return { fixture, element, settle, query: <T extends Element = HTMLElement>(css: string) => element.querySelector<T & HTMLElement>(css) };
}

/** Waits until `probe` holds, letting the run's turns pass. */
async function until(probe: () => boolean, settle: () => Promise<void>): Promise<void> {
  await vi.waitFor(
    async () => {
      await settle();
      expect(probe()).toBe(true);
    },
    // A loaded machine runs many turns slowly.
    { timeout: 10_000, interval: 20 },
  );
}

describe('the synchronisation widget', () => {
  it('shows a disabled cancel button and an empty panel during the stolen-device check, then a cancellable run', async () => {
    const checked = gate();
    const server = acceptingServer().answer('syncregisterng/checkStolen', async () => {
      await checked.promise;
      return { success: true, data: 'no' };
    });
    setUp(server);
    script.taskGate = gate().promise;
    const { query, settle } = await renderWidget();
    expect(query('.sync-start-button')?.textContent).toContain('Synchronize');
    expect(query('.alert-box-danger')?.textContent).toContain('Synchronization incomplete');

    query('.sync-start-button')!.click();
    await until(() => !!query('.sync-cancel-button'), settle);
    const cancel = query<HTMLIonButtonElement>('.sync-cancel-button')!;
    expect([cancel.disabled, !!cancel.querySelector('ion-spinner'), query('tamorlink-sync-panel')!.textContent!.trim()]).toEqual([true, true, '']);
    expect(query('tamorlink-sync-panel')!.classList).toContain('show-in-widget');

    checked.open();
    await until(() => !query<HTMLIonButtonElement>('.sync-cancel-button')!.disabled, settle);
    expect(query('tamorlink-sync-panel')!.textContent).toContain('Syncing forms');
  });

  it('marks a cancellation as asked until the run ends, and clears the mark when the cancellation fails', async () => {
    setUp();
    const task = gate();
    script.taskGate = task.promise;
    const { fixture, query, settle } = await renderWidget();
    const run = TestBed.inject(SynchronizationService);
    query('.sync-start-button')!.click();
    await until(() => run.canCancelSynchronization(), settle);

    const refused = vi.spyOn(run, 'cancelSynchronisation').mockRejectedValueOnce(new Error('not now'));
    const widget = fixture.componentInstance as unknown as { cancel(): Promise<void> };
    await expect(widget.cancel()).rejects.toThrow('not now');
    await settle();
    expect(query('.sync-canceling')).toBeNull();

    refused.mockRestore();
    query('.sync-cancel-button')!.click();
    await settle();
    expect([query('.sync-canceling')?.textContent, query<HTMLIonButtonElement>('.sync-cancel-button')!.disabled]).toEqual(['Canceling', true]);

    task.open();
    await until(() => !!query('.sync-start-button'), settle);
    expect(query('tamorlink-ui-components-alert-box')?.textContent).toContain('Synchronization incomplete');
    // Ends only once the dialog is fully presented: its last steps ask for media queries the clean-up removes.
    let presented = false;
    document.addEventListener('ionModalDidPresent', () => (presented = true), { once: true });
    query<HTMLElement>('.sync-errors-button')!.click();
    await until(() => presented && !!document.querySelector('ion-modal tamorlink-sync-errors'), settle);
    expect(document.querySelector('ion-modal .sync-errors-category')?.textContent).toBe('SynchronizationIncomplete');
  });

  it('offers the errors of a manual run until an automatic run starts', async () => {
    setUp();
    script.errors = [['Forms', 'Could not upload form draft 4.']];
    const { query, settle } = await renderWidget();
    query('.sync-start-button')!.click();
    await until(() => !!query('.sync-errors-button'), settle);
    expect(query('.sync-errors-button')!.textContent).toBe('Show Sync Errors');

    const automatic = TestBed.inject(SynchronizationService).startSynchronization(false);
    await settle();
    expect(query('.sync-errors-button')).toBeNull();
    await automatic;
    await settle();
    expect(query('.sync-errors-button')).toBeNull();
  });

  it('tells how long ago the last synchronisation was', async () => {
    const bed = setUp();
    bed.user.set({ ...bed.user()!, syncDevice: { ...bed.user()!.syncDevice, lastSyncTime: new Date(Date.now() - 61_000) } });
    const { query } = await renderWidget();
    expect(query('tamorlink-ui-components-alert-box .alert-box-title')?.textContent).toBe('Last synchronization: 1 minute ago');
    expect(query('.alert-box-success')).not.toBeNull();
  });
});

describe('the panel', () => {
  const progress = DOWNLOAD_PROGRESS;
  it.each([
    { name: 'a byte total', fields: {}, type: 'determinate', value: 0.25, lines: ['Download documents', 'Loaded 1 of 4', '25.0 % (512.00 Bytes/2.00 KB) | 1.00 KB/s | < 1 minute', 'Loading "Fahrplan.pdf"'] },
    { name: 'no byte total', fields: { totalByteCount: 0, currentFilePercentage: 0 }, type: 'indeterminate', value: undefined, lines: ['Download documents', 'Loaded 1 of 4', '512.00 Bytes | 1.00 KB/s', 'Loading "Fahrplan.pdf"'] },
    { name: 'every item loaded', fields: { currentFileCount: 4, currentByteCount: 2048, currentFilePercentage: 100, timeRemaining: 0 }, type: 'determinate', value: 1, lines: ['Download documents', 'Loaded 4 of 4', '100.0 % (2.00 KB/2.00 KB) | 1.00 KB/s | < 1 minute'] },
    { name: 'no items yet', fields: { totalFileCount: 0, totalByteCount: 0 }, type: 'indeterminate', value: undefined, lines: ['Download documents'] },
  ])('with $name shows a $type bar and its lines', async ({ fields, type, value, lines }) => {
    TestBed.configureTestingModule({ providers: [provideTestTexts('en'), provideIonicAngular({ mode: 'md', animated: false })] });
    const fixture = TestBed.createComponent(SyncPanelComponent);
    fixture.componentRef.setInput('synchronizationProgress', { ...progress, ...fields });
    await fixture.whenStable();
    const element = fixture.nativeElement as HTMLElement;
    const bar = element.querySelector<HTMLIonProgressBarElement>('#sync-progress-bar')!;
    expect([bar.type, bar.type === 'determinate' ? bar.value : undefined]).toEqual([type, value]);
    const shown = [...element.querySelectorAll('.sync-panel-task, .sync-panel-count, .sync-panel-transfer, .sync-panel-current')].map((line) => line.textContent!.trim());
    expect(shown).toEqual(lines);
    expect(element.classList).toContain('smallprint');
  });
  it('draws the figures of one task at most every refresh interval, and a new task or the end at once', async () => {
    let now = 1_000;
    TestBed.configureTestingModule({
      providers: [provideTestTexts('en'), provideIonicAngular({ mode: 'md', animated: false }), { provide: MONOTONIC_CLOCK, useValue: () => now }],
    });
    const fixture = TestBed.createComponent(SyncPanelComponent);
    const element = fixture.nativeElement as HTMLElement;
    const count = () => element.querySelector('.sync-panel-count')?.textContent?.trim();
    const show = async (shown: SynchronizationProgress | undefined) => {
      fixture.componentRef.setInput('synchronizationProgress', shown);
      await fixture.whenStable();
    };
    await show(progress);
    expect(count()).toBe('Loaded 1 of 4');
    now += PANEL_REFRESH_MS / 2;
    await show({ ...progress, currentFileCount: 2 });
    await show({ ...progress, currentFileCount: 3 });
    expect(count()).toBe('Loaded 1 of 4');
    // The latest figures follow once the interval is over.
    await vi.waitFor(async () => {
      await fixture.whenStable();
      expect(count()).toBe('Loaded 3 of 4');
    });
    now += PANEL_REFRESH_MS / 2;
    await show({ ...progress, taskDescription: 'syncTask.FormSyncSynchronizationTask', currentFileCount: 0 });
    expect(element.querySelector('.sync-panel-task')?.textContent?.trim()).not.toBe('Download documents');
    expect(count()).toBe('Loaded 0 of 4');
    await show(undefined);
    expect(element.textContent?.trim()).toBe('');
  });
});

describe('the errors list', () => {
  it('shows one group per category of each task in order, without the task names', async () => {
    TestBed.configureTestingModule({ providers: [provideIonicAngular({ mode: 'md', animated: false })] });
    const fixture = TestBed.createComponent(SyncErrorsComponent);
    fixture.componentRef.setInput(
      'syncErrors',
      new Map([
        ['ConfirmationSyncTask', new Map([['Network', ['timed out', 'reset']]])],
        ['FormSyncSynchronizationTask', new Map([['Forms', ['draft 4']], ['Network', ['refused']]])],
      ]),
    );
    await fixture.whenStable();
    const groups = [...(fixture.nativeElement as HTMLElement).querySelectorAll('ion-item-group')].map((group) => [
      group.querySelector('ion-item-divider')!.textContent!.trim(),
      ...[...group.querySelectorAll('ion-item')].map((item) => item.textContent!.trim()),
    ]);
    expect(groups).toEqual([
      ['Network', 'timed out', 'reset'],
      ['Forms', 'draft 4'],
      ['Network', 'refused'],
    ]);
    expect((fixture.nativeElement as HTMLElement).textContent).not.toContain('Task');
    expect((fixture.nativeElement as HTMLElement).querySelector('ion-button')).toBeNull();
  });
});

describe('the initial-synchronisation page', () => {
  async function renderPage() {
    const fixture = TestBed.createComponent(InitialSynchronizationPage);
    await fixture.whenStable();
    const element = fixture.nativeElement as HTMLElement;
    const settle = settler(fixture);
    return { fixture, settle, query: (css: string) => element.querySelector<HTMLElement>(css) };
  }

  it('starts a run, hides the menu, offers cancelling once it can, and cancels to home', async () => {
    const bed = setUp();
    const task = gate();
    script.taskGate = task.promise;
    const { fixture, query, settle } = await renderPage();
    expect(document.body.classList).toContain('menu-hidden');
    expect(query('.initial-sync-header')?.textContent).toBe('Initial synchronization');
    expect(query('.initial-sync-cancel')).toBeNull();
    await until(() => !!query('.initial-sync-cancel'), settle);
    expect(query('.initial-sync-hint')?.textContent).toContain('If you cancel synchronization now');
    expect(bed.server.actions()).toEqual(['syncregisterng/checkStolen', 'clientsync/preSync']);

    const navigate = vi.spyOn(TestBed.inject(Router), 'navigate');
    query('.initial-sync-cancel')!.click();
    await until(() => navigate.mock.calls.length > 0, settle);
    expect(navigate).toHaveBeenCalledWith(['home'], { replaceUrl: true });
    task.open();
    fixture.destroy();
    expect(document.body.classList).not.toContain('menu-hidden');
  });

  it.each([
    { startedBy: 'a user', showErrors: true },
    { startedBy: 'the start-up', showErrors: false },
  ])('shows a run already under way, started by $startedBy, lists its errors when it fails and offers to start again', async ({ showErrors }) => {
    const server = acceptingServer().answer('clientsync/preSync', () => {
      throw new Error('HTTP 500 Internal Server Error');
    });
    const errors = vi.fn();
    setUp(server, [{ provide: ErrorHandler, useValue: { handleError: errors } }]);
    const run = TestBed.inject(SynchronizationService);
    const earlier = run.startSynchronization(showErrors).catch(() => undefined);
    const { query, settle } = await renderPage();
    await earlier;
    await until(() => !!query('tamorlink-sync-errors'), settle);
    expect(server.actions().filter((action) => action === 'syncregisterng/checkStolen')).toHaveLength(1);
    expect(errors).not.toHaveBeenCalled();
    expect(query('tamorlink-sync-errors .sync-errors-category')?.textContent).toBe('SynchronizationFailed');
    expect(query('tamorlink-sync-errors .sync-errors-message')?.textContent).toContain('Pre Sync failed');
    expect(query('.initial-sync-background')?.textContent).toContain('Continue synchronization in the background');

    query('.initial-sync-again')!.click();
    query('.initial-sync-again')!.click();
    await until(() => server.actions().filter((action) => action === 'syncregisterng/checkStolen').length === 2 && !!query('tamorlink-sync-errors'), settle);
    await settle();
    expect(server.actions().filter((action) => action === 'syncregisterng/checkStolen')).toHaveLength(2);
  });
});
