import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FakeHost } from '../../testing/fake-host';
import { DialogService } from '../dialogs/dialog.service';
import { CloseAppService } from './close-app.service';

let host: FakeHost;
let answers: ((ok: boolean) => void)[];
let confirm: ReturnType<typeof vi.fn>;

beforeEach(async () => {
  host = FakeHost.install();
  answers = [];
  confirm = vi.fn(() => new Promise<boolean>((resolve) => answers.push(resolve)));
  TestBed.configureTestingModule({ providers: [{ provide: DialogService, useValue: { confirmAlertWithTitle: confirm } }] });
  TestBed.inject(CloseAppService);
  await vi.waitFor(() => expect(host.callsOf('plugin:event|listen')).toHaveLength(1));
});
afterEach(() => host.uninstall());

const requestClose = async () => {
  host.emit('host://close-requested', null);
  await Promise.resolve();
};
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('CloseAppService', () => {
  it('listens for the window\'s close requests', () => {
    expect(host.callsOf('plugin:event|listen')[0]).toMatchObject({ event: 'host://close-requested', target: { kind: 'Any' } });
  });

  it('asks once for two quick requests and keeps the window when cancelled', async () => {
    await requestClose();
    await requestClose();
    answers[0](false);
    await settle();

    expect(confirm).toHaveBeenCalledExactlyOnceWith('closeApp.confirmTitle', 'closeApp.confirmMessage', 'closeApp.confirmButton');
    expect(host.destroyed).toBe(false);
  });

  it('destroys the window when confirmed and asks no more', async () => {
    await requestClose();
    answers[0](true);
    await vi.waitFor(() => expect(host.destroyed).toBe(true));
    await requestClose();

    expect([confirm.mock.calls.length, host.callsOf('plugin:window|destroy')]).toEqual([1, [{ label: 'main' }]]);
  });

  it('asks again after a failed destroy', async () => {
    host.fail('plugin:window|destroy', 'window gone');
    await requestClose();
    answers[0](true);
    await settle();
    await requestClose();

    expect(confirm).toHaveBeenCalledTimes(2);
  });

  it('asks again after a cancelled confirmation', async () => {
    await requestClose();
    answers[0](false);
    await settle();
    await requestClose();

    expect(confirm).toHaveBeenCalledTimes(2);
  });
});
