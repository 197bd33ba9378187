// A run started for one user while another signs in meanwhile: nothing of the first lands in the
// second's records, whichever step of the run the switch falls into.
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { defer, switchMap } from 'rxjs';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { DeviceStore } from '../core/device/device.store';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import type { User } from '../core/user/user';
import { DeviceStolenCheckStore } from './stolen/device-stolen-check.store';
import { MAIN_SYNC_TASKS, SynchronizationService } from './synchronization.service';
import { ANN_IDENTITY, ANN_SCOPE, type AlmanacBed, bytesOf, document, folder, setUpAlmanacBed } from './testing/almanac-test-bed';
import { FakeSyncServer, preSyncReply } from './testing/sync-test-bed';
import { AlmanacSynchronizationTask } from './tasks/almanac-sync.task';

const BOB: User = {
  id: 2,
  name: 'Bob Rail',
  email: 'bob@tamor-sync.test',
  syncGroupName: 'east',
  lang: 'en',
  syncDevice: { syncSecret: 'secret-bob', serverUrl: 'sync.tamor-sync.test', syncVersion: '5.2' },
};
const BOB_SCOPE = '2_7';

type SwitchAt = 'nowhere' | 'pre-synchronisation' | 'manifests' | 'downloads' | 'reports' | 'finish';

let bed: AlmanacBed;
afterEach(() => {
  bed.host.uninstall();
  TestBed.resetTestingModule();
});

let switching: Promise<void> | undefined;

async function setUp(at: SwitchAt) {
  switching = undefined;
  const switchToBob = () =>
    (switching ??= (async () => {
      await bed.users.setUser(null);
      TestBed.tick();
      await bed.users.setUser(BOB);
      await bed.users.setCustomerProfile({ customerId: 7 });
      TestBed.tick();
    })());
  const when = async (phase: SwitchAt) => {
    if (phase === at) await switchToBob();
  };
  const server = new FakeSyncServer()
    .answer('clientsync/preSync', async () => {
      await when('pre-synchronisation');
      return preSyncReply({
        identity: ANN_IDENTITY,
        almanacs: bed.server.list(),
        registryUpdates: { usergroup: 'north', userName: 'Ann Lok', userEmail: 'ann@tamor-sync.test', userlang: 'de' },
      });
    })
    .answer('clientsync/finished', async () => {
      await when('finish');
      return { success: true, result: 'ok' };
    });
  bed = await setUpAlmanacBed([
    { provide: SyncHttpService, useValue: server.transport },
    {
      provide: DeviceStore,
      useValue: { deviceIdCode: signal('dev-1'), getLink4CompatibleDeviceType: () => 'netbook', getLink4CompatibleAdditionalDeviceInformation: () => ({}) },
    },
    { provide: DeviceStolenCheckStore, useValue: { checkStolen: async () => false } },
    { provide: MAIN_SYNC_TASKS, useValue: [AlmanacSynchronizationTask] },
  ]);
  bed.server.almanacs = [
    {
      identifier: 'alm-a',
      version: '1',
      path: 'data/documents/everyone/',
      files: [folder('rules', 'alm-a', 'Regeln'), document('ann-handbook', 'rules'), document('ann-notice', 'alm-a')],
    },
  ];
  const handle = bed.server.handler.handle;
  bed.server.handler.handle = (request) => defer(() => when('manifests')).pipe(switchMap(() => handle(request)));
  bed.host.http.reply(async (request) => {
    await when('downloads');
    const entry = bed.server.documentByUuid(new globalThis.URL(request.url).searchParams.get('uuid') ?? '');
    return { body: bytesOf(entry?.checksum ?? '') };
  });
  const add = bed.reports.addSyncReport.bind(bed.reports);
  vi.spyOn(bed.reports, 'addSyncReport').mockImplementation(async (...args) => {
    await when('reports');
    return add(...args);
  });
  return TestBed.inject(SynchronizationService);
}

const keysOf = (scope: string) => [...bed.kv.entries.keys()].filter((key) => key.startsWith(`${scope}_`)).sort();

describe('a user switch during a run', () => {
  it('leaves the user of the run with the run\'s results when nobody switches', async () => {
    const run = await setUp('nowhere');

    await run.startSynchronization();

    expect(bed.reports.syncReports()).toHaveLength(1);
    expect(bed.files.files().map((entry) => entry.uuid).sort()).toEqual(['ann-handbook', 'ann-notice', 'rules']);
    expect(bed.users.currentUser()).toMatchObject({ name: 'Ann Lok', syncDevice: { lastSyncTime: expect.any(Date) } });
    expect(Object.keys(bed.counts(ANN_SCOPE)).sort()).toEqual(['c-ann-handbook', 'c-ann-notice']);
  });

  it.each<SwitchAt>(['pre-synchronisation', 'manifests', 'downloads', 'reports', 'finish'])(
    'in the %s leaves nothing of the first user in the next one\'s records',
    async (at) => {
      const run = await setUp(at);

      await run.startSynchronization().catch(() => undefined);
      // A cancelled run may end before the switch that cancelled it.
      await switching;
      await vi.waitFor(() => expect(bed.files.initialized()).toBe(true));

      expect(bed.users.currentUser()).toEqual(BOB);
      expect(bed.reports.syncReports()).toEqual([]);
      expect(bed.files.files()).toEqual([]);
      expect(bed.counts(BOB_SCOPE)).toEqual({});
      expect(keysOf(BOB_SCOPE)).toEqual([]);
      expect(bed.logger.entries.filter((entry) => entry.text.includes('Ann'))).toEqual([]);
    },
  );
});
