import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { ModalController } from '../../core/ionic/ionic';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { LoggerService } from '../../core/logging/logger.service';
import { RecordingLogger } from '../../testing/recording-logger';
import { ChangePasswordModalService } from './change-password-modal.service';

let required: ReturnType<typeof signal<boolean>>;
/** What each refresh leaves the flag at, in turn; a missing entry leaves it as it is. */
let refreshed: (boolean | 'fails')[];
let events: string[];
let dialogs: { close: () => void }[];
let failingCreates: number;

beforeEach(() => {
  required = signal(false);
  refreshed = [];
  events = [];
  dialogs = [];
  failingCreates = 0;
  const syncConfiguration = vi.fn(async () => {
    const next = refreshed.shift();
    events.push(`refresh${next === 'fails' ? ' failed' : ''}`);
    if (next === 'fails') throw new Error('offline');
    if (next !== undefined) required.set(next);
  });
  const modals = {
    create: vi.fn(async (options: Record<string, unknown>) => {
      if (failingCreates > 0) {
        failingCreates--;
        events.push('dialog failed');
        throw new Error('no overlay');
      }
      let close!: () => void;
      const closed = new Promise<void>((resolve) => (close = resolve));
      return {
        present: async () => {
          events.push(`dialog ${options['cssClass']} ${options['backdropDismiss']}`);
          dialogs.push({ close });
        },
        onDidDismiss: () => closed,
      };
    }),
  };
  TestBed.configureTestingModule({
    providers: [
      { provide: ConfigurationStore, useValue: { passwordChangeRequired: required, syncConfiguration } },
      { provide: ModalController, useValue: modals },
      { provide: LoggerService, useValue: new RecordingLogger() },
    ],
  });
  TestBed.inject(ChangePasswordModalService);
});

async function settle(): Promise<void> {
  TestBed.tick();
  for (let i = 0; i < 10; i++) await Promise.resolve();
}

const DIALOG = 'dialog change-password-modal false';

describe('the required password change', () => {
  const cases: [string, { refreshes: (boolean | 'fails')[]; failingCreates?: number }, string[]][] = [
    ['opens the dialog and refreshes again after it closed', { refreshes: [true, false] }, ['refresh', DIALOG, 'closed', 'refresh']],
    ['opens nothing when the server dropped the demand', { refreshes: [false] }, ['refresh']],
    ['goes on with the stored flag when the refresh fails', { refreshes: ['fails', false] }, ['refresh failed', DIALOG, 'closed', 'refresh']],
    ['tries a failed dialog once more', { refreshes: [true, false], failingCreates: 1 }, ['refresh', 'dialog failed', DIALOG, 'closed', 'refresh']],
    ['gives up after a second failed dialog', { refreshes: [true], failingCreates: 2 }, ['refresh', 'dialog failed', 'dialog failed']],
  ];
  it.each(cases)('%s', async (_, given, expected) => {
    refreshed = given.refreshes;
    failingCreates = given.failingCreates ?? 0;
    required.set(true);
    await settle();
    if (dialogs.length) {
      events.push('closed');
      dialogs[0].close();
      await settle();
    }
    expect(events).toEqual(expected);
  });

  it('starts one run at a time, and again only after the flag fell and rose', async () => {
    refreshed = [true];
    required.set(true);
    await settle();
    required.set(false);
    await settle();
    required.set(true);
    await settle();
    expect(events).toEqual(['refresh', DIALOG]);

    // The server still demands a change after the dialog: no new run while the flag stays up.
    refreshed = [true];
    dialogs[0].close();
    await settle();
    expect(events).toEqual(['refresh', DIALOG, 'refresh']);

    refreshed = [true];
    required.set(false);
    await settle();
    required.set(true);
    await settle();
    expect(events).toEqual(['refresh', DIALOG, 'refresh', 'refresh', DIALOG]);
  });
});
