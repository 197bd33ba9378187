import { Injector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';

import { DeviceStore } from '../../core/device/device.store';
import { LogLevel } from '../../core/logging/log-level';
import { ANN_DEVICE, runOf, acceptingServer, preSyncReply, setUpSyncTestBed } from '../testing/sync-test-bed';
import { PreSyncTask } from './pre-sync.task';

function setUp(reply: unknown, providers = []) {
  const bed = setUpSyncTestBed({ server: acceptingServer().answer('clientsync/preSync', reply), providers });
  const util = runOf();
  const task = new PreSyncTask(TestBed.inject(Injector), { syncDevice: ANN_DEVICE, deviceIdCode: 'dev-1' }, util);
  return { bed, util, task };
}

afterEach(() => TestBed.resetTestingModule());

describe('PreSyncTask', () => {
  it('sends the credential, version and device description, then stores identity and user before it ends', async () => {
    const { bed, util, task } = setUp(preSyncReply({ almanacs: [{ identifier: 'a1', version: 3, path: '/data/docs' }], knowledges: [{ path: 'k/1' }] }));

    await task.executeSyncTask();

    expect(bed.server.calls[0].fields).toEqual([
      ['syncSecret', 'secret-ann'],
      ['version', '5.2'],
      ['deviceType', 'netbook'],
      ['additionalDeviceInformation', '{"manufacturer":"Tux","model":"T14","platformVersion":"12"}'],
    ]);
    expect(bed.events).toEqual(['update identity', 'update user']);
    expect(bed.identityStore.updateRemoteIdentity).toHaveBeenCalledWith({ pages: [{ type: 'dailyla', config: { path: 'la' } }], options: {} }, util.writes);
    expect(bed.userStore.updateUser).toHaveBeenCalledWith({ syncGroupName: 'south', name: 'Ann Lok', email: 'ann@tamor-sync.test', lang: 'de' }, util.writes);
    expect([...util.getAlmanacInfos().values()]).toEqual([{ identifier: 'a1', version: '3', path: '/data/docs' }]);
    expect(util.preSyncResult?.knowledges).toEqual([{ path: 'k/1' }]);
  });

  it.each([
    { name: 'a refusal with its message', reply: { success: false, backendError: 'Maintenance' }, error: 'Maintenance', events: [] },
    { name: 'a refusal without a message', reply: { success: false }, error: 'The sync server refused the request.', events: [] },
    { name: 'a success that is not true', reply: { success: 'yes', result: {} }, error: 'The sync server refused the request.', events: [] },
    { name: 'a reply that is no object', reply: 'maintenance', error: 'The sync server sent no valid reply.', events: [] },
    { name: 'a result that is missing', reply: { success: true }, error: 'The pre-synchronization result is missing.', events: [] },
    { name: 'no identity', reply: preSyncReply({ identity: undefined }), error: 'The pre-synchronization result has no identity with pages.', events: [] },
    { name: 'an identity without pages', reply: preSyncReply({ identity: { options: {} } }), error: 'The pre-synchronization result has no identity with pages.', events: [] },
    { name: 'pages that are no list', reply: preSyncReply({ identity: { pages: 'all' } }), error: 'The pre-synchronization result has no identity with pages.', events: [] },
    // The identity is in place already when only the registry data is missing.
    { name: 'no registry updates', reply: preSyncReply({ registryUpdates: undefined }), error: 'The pre-synchronization result has no registry updates.', events: ['update identity'] },
  ])('fails on $name', async ({ reply, error, events }) => {
    const { bed, util, task } = setUp(reply);

    await expect(task.executeSyncTask()).rejects.toThrow(new Error(error));

    expect(bed.events).toEqual(events);
    expect(bed.userStore.updateUser).not.toHaveBeenCalled();
    if (events.length === 0) expect(util.preSyncResult).toBeUndefined();
  });

  it('fails before any request while the device information is not loaded', async () => {
    const { bed, task } = setUp(preSyncReply(), [
      {
        provide: DeviceStore,
        useValue: {
          getLink4CompatibleDeviceType: () => {
            throw new Error('No device info available');
          },
        },
      },
    ] as never);

    await expect(task.executeSyncTask()).rejects.toThrow('No device info available');
    expect(bed.server.calls).toEqual([]);
  });

  it('depersonalises the device before anything is stored, when the server orders it', async () => {
    const { bed, util, task } = setUp(preSyncReply({ depersonalize: 'doit' }));

    await expect(task.executeSyncTask()).rejects.toThrow(/^Device depersonalized$/);

    expect(bed.events).toEqual(['halt ride', 'stop positions', 'clear ownership', 'delete files', 'remove keys', 'restart at /']);
    expect(bed.cleanUp.removeAllStorageKeys).toHaveBeenCalledWith(['preRegisteredSyncDevice']);
    expect(bed.server.actions()).toEqual(['clientsync/preSync', 'syncregisterng/dePersonalizeDevice']);
    expect(util.preSyncResult).toBeUndefined();
  });

  it.each(['', 'DOIT', 'no', 1])('ignores the depersonalisation value %j', async (value) => {
    const { bed, task } = setUp(preSyncReply({ depersonalize: value }));

    await task.executeSyncTask();

    expect(bed.events).toEqual(['update identity', 'update user']);
  });

  it('logs a failed identity or user update itself and still ends successfully', async () => {
    const { bed, task } = setUp(preSyncReply());
    bed.identityStore.updateRemoteIdentity.mockRejectedValueOnce(new Error('disk full'));
    bed.userStore.updateUser.mockRejectedValueOnce(new Error('disk full'));

    await task.executeSyncTask();

    expect(bed.log.of('SyncTask').map(({ text, level }) => [text, level])).toEqual([
      ['Could not store the identity of the pre-synchronization.', LogLevel.Error],
      ['Could not store the user of the pre-synchronization.', LogLevel.Error],
    ]);
  });

  it('passes empty registry texts on as they are, for the user store to skip', async () => {
    const { bed, util, task } = setUp(preSyncReply({ registryUpdates: { usergroup: '', userName: '', userEmail: 'new@tamor-sync.test', userlang: 7 } }));

    await task.executeSyncTask();

    expect(bed.userStore.updateUser).toHaveBeenCalledWith({ syncGroupName: '', name: '', email: 'new@tamor-sync.test', lang: undefined }, util.writes);
  });
});
