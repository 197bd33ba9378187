import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { ToastService } from '../../core/dialogs/toast.service';
import { LoggerService } from '../../core/logging/logger.service';
import { RecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { SupportModeActivationButtonComponent } from './support-mode-activation-button.component';
import { SupportModeAlerts } from './support-mode-alerts';
import { SupportRequestService } from './support-request.service';

let active: ReturnType<typeof signal<boolean>>;
let pending: ReturnType<typeof signal<boolean>>;
let service: { createSupportRequest: ReturnType<typeof vi.fn>; deactivateSupportMode: ReturnType<typeof vi.fn> };
let confirm: ReturnType<typeof vi.fn>;
let logger: RecordingLogger;
let toasts: string[];

function render(configured = true, inputs: Record<string, unknown> = {}) {
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      { provide: LoggerService, useValue: logger },
      { provide: SupportModeAlerts, useValue: { confirm } },
      { provide: ToastService, useValue: { showErrorMessage: async (header: string) => void toasts.push(header) } },
      {
        provide: SupportRequestService,
        useValue: { ...service, configured, supportModeActive: active, supportRequestPending: pending },
      },
    ],
  });
  const fixture = TestBed.createComponent(SupportModeActivationButtonComponent);
  for (const [name, value] of Object.entries(inputs)) fixture.componentRef.setInput(name, value);
  fixture.detectChanges();
  return fixture;
}

const toggleOf = (fixture: ReturnType<typeof render>) =>
  fixture.nativeElement.querySelector('ion-toggle') as (HTMLElement & { checked: boolean; disabled: boolean }) | null;

beforeEach(() => {
  active = signal(false);
  pending = signal(false);
  service = { createSupportRequest: vi.fn().mockResolvedValue(null), deactivateSupportMode: vi.fn().mockResolvedValue(undefined) };
  confirm = vi.fn();
  logger = new RecordingLogger();
  toasts = [];
});

describe('the support-mode switch', () => {
  it.each([
    { answer: false, created: 0 },
    { answer: true, created: 1 },
  ])('switched on and answered $answer: asks with 30 minutes, requests $created times, shows off again', async ({ answer, created }) => {
    confirm.mockResolvedValue(answer);
    const fixture = render();
    const toggle = toggleOf(fixture)!;
    toggle.checked = true;
    await fixture.componentInstance.toggled(true);

    expect(confirm).toHaveBeenCalledWith('supportMode.activateHeader', 'supportMode.activateMessage', 'supportMode.activateConfirm', {
      minutes: 30,
    });
    expect(service.createSupportRequest).toHaveBeenCalledTimes(created);
    expect(toggle.checked).toBe(false);
  });

  it('switched off while approved asks and ends the session; cancelled it stays on', async () => {
    active.set(true);
    const fixture = render();
    const toggle = toggleOf(fixture)!;

    confirm.mockResolvedValue(false);
    toggle.checked = false;
    await fixture.componentInstance.toggled(false);
    expect([service.deactivateSupportMode.mock.calls.length, toggle.checked]).toEqual([0, true]);

    confirm.mockResolvedValue(true);
    service.deactivateSupportMode.mockImplementation(async () => active.set(false));
    await fixture.componentInstance.toggled(false);
    expect(confirm).toHaveBeenLastCalledWith('supportMode.deactivateHeader', 'supportMode.deactivateMessage', 'supportMode.deactivateConfirm');
    expect([service.deactivateSupportMode.mock.calls.length, toggle.checked]).toEqual([1, false]);
  });

  it.each([
    { action: 'switching on', active: false, pending: false, failing: 'createSupportRequest', text: 'supportMode.switchFailed' },
    { action: 'switching off', active: true, pending: false, failing: 'deactivateSupportMode', text: 'supportMode.switchFailed' },
    { action: 'withdrawing', active: false, pending: true, failing: 'deactivateSupportMode', text: 'supportMode.withdrawFailed' },
  ] as const)('a failure of $action shows its text, is logged, and leaves the toggle as the state is', async (row) => {
    active.set(row.active);
    pending.set(row.pending);
    confirm.mockResolvedValue(true);
    service[row.failing].mockRejectedValue(new Error('Could not connect to the support server'));
    const fixture = render();
    if (row.pending) await fixture.componentInstance.withdraw();
    else await fixture.componentInstance.toggled(!row.active);
    if (toggleOf(fixture)) expect(toggleOf(fixture)!.checked).toBe(row.active);
    expect(toasts).toEqual([row.text]);
    expect(logger.texts('error')).toEqual([`SupportModeActivationButtonComponent: Action failed: ${row.text}`]);
  });

  it('a second switch while the first request is on its way sends nothing', async () => {
    confirm.mockResolvedValue(true);
    let release!: () => void;
    service.createSupportRequest.mockReturnValue(new Promise<null>((resolve) => (release = () => resolve(null))));
    const fixture = render();
    const first = fixture.componentInstance.toggled(true);
    await vi.waitFor(() => expect(service.createSupportRequest).toHaveBeenCalled());
    fixture.detectChanges();
    expect(toggleOf(fixture)!.disabled).toBe(true);
    await fixture.componentInstance.toggled(true);
    release();
    await first;
    expect([confirm.mock.calls.length, service.createSupportRequest.mock.calls.length]).toEqual([1, 1]);
  });

  it('offers the withdrawal while pending, and withdraws only when confirmed', async () => {
    pending.set(true);
    const fixture = render();
    expect(toggleOf(fixture)).toBeNull();
    expect(fixture.nativeElement.querySelector('.support-mode-withdraw')?.textContent.trim()).toBe('supportMode.withdrawConfirm');

    confirm.mockResolvedValue(true);
    await fixture.componentInstance.withdraw();
    expect(confirm).toHaveBeenCalledWith('supportMode.withdrawHeader', 'supportMode.withdrawMessage', 'supportMode.withdrawConfirm');
    expect(service.deactivateSupportMode).toHaveBeenCalledOnce();
  });

  it.each([
    { inputs: {}, text: '', aria: 'supportMode.toggleAriaLabel', marker: false },
    { inputs: { label: 'Activate support mode', showFootnoteMarker: true }, text: 'Activate support mode*', aria: null, marker: true },
  ])('labels itself with $inputs', ({ inputs, text, aria, marker }) => {
    const toggle = toggleOf(render(true, inputs))!;
    expect(toggle.textContent!.replace(/\s+/g, '')).toBe(text.replace(/\s+/g, ''));
    expect(toggle.getAttribute('aria-label')).toBe(aria);
    expect(toggle.querySelector('.footnote-marker') !== null).toBe(marker);
  });

  it('is disabled without configuration', () => {
    expect(toggleOf(render(false))!.disabled).toBe(true);
  });
});
