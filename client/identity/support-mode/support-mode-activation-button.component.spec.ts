import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it, vi } from 'vitest';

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

function render(configured = true, inputs: Record<string, unknown> = {}) {
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      { provide: LoggerService, useValue: logger },
      { provide: SupportModeAlerts, useValue: { confirm } },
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

  it('logs a failed request and shows the toggle off', async () => {
    confirm.mockResolvedValue(true);
    service.createSupportRequest.mockRejectedValue(new Error('Could not connect to the support server'));
    const fixture = render();
    await fixture.componentInstance.toggled(true);
    expect(toggleOf(fixture)!.checked).toBe(false);
    expect(logger.texts('error')).toEqual(['SupportModeActivationButtonComponent: Support mode could not be switched']);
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
