import { TestBed } from '@angular/core/testing';
import { AlertController, LoadingController, ToastController } from '../ionic/ionic';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { DialogService } from './dialog.service';
import { ToastService } from './toast.service';

/** An overlay controller whose overlays the test closes as the user would. */
class FakeOverlays {
  readonly opened: { options: Record<string, unknown>; dismissed: boolean }[] = [];
  private close?: (result: { role?: string; data?: unknown }) => void;

  async create(options: Record<string, unknown>) {
    const overlay = { options, dismissed: false };
    this.opened.push(overlay);
    const closed = new Promise<{ role?: string; data?: unknown }>((done) => (this.close = done));
    return {
      present: async () => undefined,
      onDidDismiss: () => closed,
      dismiss: async () => {
        overlay.dismissed = true;
        this.close?.({});
      },
    };
  }

  /** Closes the top overlay once it is shown. */
  async closeWith(role: string | undefined, data?: unknown): Promise<void> {
    await vi.waitFor(() => expect(this.close).toBeDefined());
    this.close!({ role, data });
  }
}

let alerts: FakeOverlays;
let loadings: FakeOverlays;
let dialogs: DialogService;

beforeEach(() => {
  alerts = new FakeOverlays();
  loadings = new FakeOverlays();
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys({ en: { genericButtons: { cancel: 'Cancel', close: 'Close' }, q: { delete: 'Delete {{name}}?' } } }),
      { provide: AlertController, useValue: alerts },
      { provide: LoadingController, useValue: loadings },
    ],
  });
  dialogs = TestBed.inject(DialogService);
});

describe('DialogService', () => {
  it.each([
    { closedBy: 'the confirm button', role: 'confirm', result: true },
    { closedBy: 'the cancel button', role: 'cancel', result: false },
    { closedBy: 'a click beside it', role: 'backdrop', result: false },
  ])('confirmAlert is $result when closed by $closedBy', async ({ role, result }) => {
    const answer = dialogs.confirmAlert('q.sure', 'q.yes');
    await alerts.closeWith(role);

    await expect(answer).resolves.toBe(result);
    expect(alerts.opened[0].options).toMatchObject({
      cssClass: 'confirmation-alert',
      message: 'q.sure',
      buttons: [
        { text: 'Cancel', role: 'cancel' },
        { text: 'q.yes', role: 'confirm', cssClass: 'confirm-button' },
      ],
    });
  });

  it('fills the placeholders of a titled confirmation and uses the given button class', async () => {
    const answer = dialogs.confirmAlertWithTitle('q.title', 'q.delete', 'q.yes', { name: 'Folder 1' }, 'danger-button');
    await alerts.closeWith('confirm');

    await expect(answer).resolves.toBe(true);
    expect(alerts.opened[0].options).toMatchObject({
      header: 'q.title',
      message: 'Delete Folder 1?',
      buttons: [{ role: 'cancel' }, { role: 'confirm', cssClass: 'danger-button' }],
    });
  });

  it('shows an information alert that only its button closes', async () => {
    const closed = dialogs.infoAlert('q.done');
    await alerts.closeWith('confirm');

    await expect(closed).resolves.toBeUndefined();
    expect(alerts.opened[0].options).toMatchObject({
      backdropDismiss: false,
      buttons: [{ text: 'Close', role: 'confirm' }],
    });
  });

  it.each([
    { what: 'the entered text', role: 'confirm', data: { values: { value: 'Route A' } }, result: 'Route A' },
    { what: 'an emptied input as the empty text', role: 'confirm', data: { values: { value: '' } }, result: '' },
    { what: 'nothing when cancelled', role: 'cancel', data: { values: { value: 'Route A' } }, result: undefined },
  ])('promptForText gives $what', async ({ role, data, result }) => {
    const answer = dialogs.promptForText('q.name', 'Folder', 'q.save');
    await alerts.closeWith(role, data);

    await expect(answer).resolves.toBe(result);
    expect(alerts.opened[0].options['inputs']).toEqual([
      { name: 'value', type: 'text', value: 'Folder', placeholder: 'Folder' },
    ]);
  });

  it.each([
    { outcome: 'a result', action: async () => 42, settle: (p: Promise<unknown>) => expect(p).resolves.toBe(42) },
    {
      outcome: 'a failure',
      action: () => Promise.reject(new Error('disk full')),
      settle: (p: Promise<unknown>) => expect(p).rejects.toThrow('disk full'),
    },
  ])('runWithLoading closes its overlay and passes on $outcome', async ({ action, settle }) => {
    await settle(dialogs.runWithLoading('q.busy', action));

    expect(loadings.opened).toMatchObject([{ options: { spinner: 'circular', message: 'q.busy' }, dismissed: true }]);
  });

  it('runConfirmedAction runs nothing and shows no overlay when not confirmed', async () => {
    const action = vi.fn(async () => 'done');
    const result = dialogs.runConfirmedAction('q.sure', 'q.yes', 'q.busy', action);
    await alerts.closeWith('cancel');

    await expect(result).resolves.toBeUndefined();
    expect(action).not.toHaveBeenCalled();
    expect(loadings.opened).toEqual([]);
  });
});

describe('ToastService', () => {
  it.each([
    { show: (t: ToastService) => t.showSuccessMessage('Saved'), color: 'success', duration: 1500 },
    { show: (t: ToastService) => t.showSuccessMessage('Saved', 'ok', 4000), color: 'success', duration: 4000 },
    { show: (t: ToastService) => t.showErrorMessage('Failed', 'why'), color: 'danger', duration: 2500 },
  ])('shows a $color toast for $duration ms at the top', async ({ show, color, duration }) => {
    const toasts = new FakeOverlays();
    TestBed.resetTestingModule();
    TestBed.configureTestingModule({ providers: [{ provide: ToastController, useValue: toasts }] });

    await show(TestBed.inject(ToastService));

    expect(toasts.opened[0].options).toMatchObject({ color, duration, position: 'top', mode: 'md' });
  });
});
