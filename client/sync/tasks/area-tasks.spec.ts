import { Injector, Provider } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { DiagnosticError } from '../../core/diagnostics/diagnostic-error';
import { LogLevel } from '../../core/logging/log-level';
import { DriveStore } from '../../drive/drive.store';
import { FormsStore } from '../../forms/store/forms.store';
import { RideStore } from '../../geolocation/ride.store';
import { ConfirmationsStore } from '../../documents/confirmations/confirmations.store';
import { SynchronizationCancelledError } from '../sync-errors';
import type { SyncTask, SyncTaskClass } from '../sync-task';
import { ANN_DEVICE, runOf, setUpSyncTestBed } from '../testing/sync-test-bed';
import { ConfigurationSyncTask } from './configuration-sync.task';
import { ConfirmationSyncTask } from './confirmation-sync.task';
import { DriveSyncTask } from './drive-sync.task';
import { FormSyncSynchronizationTask } from './form-sync.task';

const fail = (error: unknown) => vi.fn(async () => Promise.reject(error));
const pass = (value?: unknown) => vi.fn(async () => value);

interface Stores {
  syncConfiguration?: ReturnType<typeof vi.fn>;
  syncConfirmations?: ReturnType<typeof vi.fn>;
  syncLocoTypes?: ReturnType<typeof vi.fn>;
  syncStations?: ReturnType<typeof vi.fn>;
  syncRides?: ReturnType<typeof vi.fn>;
  syncForms?: ReturnType<typeof vi.fn>;
}

function run(Task: SyncTaskClass, stores: Stores, language: 'en' | 'de' = 'en') {
  const all = {
    syncConfiguration: pass(),
    syncConfirmations: pass(),
    syncLocoTypes: pass(),
    syncStations: pass(),
    syncRides: pass([]),
    syncForms: pass(),
    ...stores,
  };
  const providers: Provider[] = [
    { provide: ConfigurationStore, useValue: { syncConfiguration: all.syncConfiguration } },
    { provide: ConfirmationsStore, useValue: { syncConfirmations: all.syncConfirmations } },
    { provide: DriveStore, useValue: { syncLocoTypes: all.syncLocoTypes, syncStations: all.syncStations } },
    { provide: RideStore, useValue: { syncRides: all.syncRides } },
    { provide: FormsStore, useValue: { syncForms: all.syncForms } },
  ];
  const bed = setUpSyncTestBed({ language, providers });
  const util = runOf();
  const task: SyncTask = new Task(TestBed.inject(Injector), { syncDevice: ANN_DEVICE, deviceIdCode: 'dev-1' }, util);
  return { bed, task, util, stores: all };
}

const errorsOf = (task: SyncTask) => Object.fromEntries(task.getErrors());

afterEach(() => TestBed.resetTestingModule());

describe('area tasks', () => {
  it.each([
    {
      Task: ConfigurationSyncTask,
      store: 'syncConfiguration',
      errors: { 'Configuration synchronization': ['Client configuration synchronization failed: Error: offline'] },
      logged: ['Client configuration synchronization failed.', { operation: 'sync_configuration', phase: 'sync', errorCategory: 'Configuration synchronization' }],
      success: 'Client configuration synchronization completed successfully.',
    },
    {
      Task: ConfirmationSyncTask,
      store: 'syncConfirmations',
      errors: { ConfirmationSyncTask: ['Confirmation synchronization failed: Error: offline'] },
      logged: ['Confirmation synchronization failed.', { operation: 'sync_confirmations', phase: 'sync', errorCategory: 'ConfirmationSyncTask' }],
      success: 'Confirmation synchronization completed successfully.',
    },
  ])('$Task.taskName collects a raised failure and logs a success', async ({ Task, store, errors, logged, success }) => {
    const failing = run(Task, { [store]: fail(new Error('offline')) });
    await failing.task.executeSyncTask();

    expect(errorsOf(failing.task)).toEqual(errors);
    const [entry] = failing.bed.log.of(Task.taskName);
    expect([entry.text, entry.level]).toEqual([logged[0], LogLevel.Error]);
    expect(entry.data).toMatchObject({ ...(logged[1] as object), outcome: 'error', syncRunId: failing.util.syncRunId, task: Task.taskName });
    expect(String((entry.data as { error: unknown }).error)).toBe('Error: offline');
    TestBed.resetTestingModule();

    const passing = run(Task, {});
    await passing.task.executeSyncTask();
    expect(passing.task.hasErrors()).toBe(false);
    expect(passing.bed.log.of(Task.taskName).map((e) => [e.text, e.level])).toEqual([[success, LogLevel.Info]]);
  });

  it.each([ConfigurationSyncTask, ConfirmationSyncTask, DriveSyncTask, FormSyncSynchronizationTask])(
    '%o passes a cancellation on unchanged',
    async (Task) => {
      const canceled = new SynchronizationCancelledError();
      const stores = { syncConfiguration: fail(canceled), syncConfirmations: fail(canceled), syncLocoTypes: fail(canceled), syncForms: fail(canceled) };
      const { task } = run(Task, stores);

      await expect(task.executeSyncTask()).rejects.toBe(canceled);
      expect(task.hasErrors()).toBe(false);
    },
  );
});

describe('DriveSyncTask', () => {
  const rideFailure = (rideUid: string, phase: string) => new DiagnosticError('Ride upload failed.', { rideUid, phase, operation: 'upload_ride' });

  it.each(['syncLocoTypes', 'syncStations'])('leaves the rides for the next run when %s raises', async (failing) => {
    const { task, stores } = run(DriveSyncTask, { [failing]: fail(new Error('no stations')) });

    await task.executeSyncTask();

    expect(errorsOf(task)).toEqual({ 'Drive synchronization': ['Drive synchronization failed: Error: no stations'] });
    expect(stores.syncRides).not.toHaveBeenCalled();
  });

  it('uploads the rides with its diagnostic context after the reference data', async () => {
    const { task, util, stores, bed } = run(DriveSyncTask, {});

    await task.executeSyncTask();

    expect(stores.syncLocoTypes.mock.invocationCallOrder[0]).toBeLessThan(stores.syncStations.mock.invocationCallOrder[0]);
    expect(stores.syncRides).toHaveBeenCalledWith({ syncRunId: util.syncRunId, task: 'DriveSyncTask' });
    expect(bed.log.of('DriveSyncTask').map((e) => e.text)).toEqual([
      'Loco type and stations synchronization completed successfully.',
      'Finished rides synchronization completed successfully.',
    ]);
  });

  it.each([
    {
      language: 'en' as const,
      errors: { 'Ride upload': ['Could not upload ride r-1.', 'Could not save upload progress for ride r-2.'] },
      failed: { 'Ride upload': ['Ride synchronization failed.'] },
    },
    {
      language: 'de' as const,
      errors: { 'Fahrt-Upload': ['Fahrt r-1 konnte nicht hochgeladen werden.', 'Der Upload-Fortschritt für Fahrt r-2 konnte nicht gespeichert werden.'] },
      failed: { 'Fahrt-Upload': ['Fahrtsynchronisation fehlgeschlagen.'] },
    },
  ])('reports ride failures in $language under one heading, in their order', async ({ language, errors, failed }) => {
    const failures = [rideFailure('r-1', 'upload_coordinates'), rideFailure('r-2', 'persist_ride')];
    const some = run(DriveSyncTask, { syncRides: pass(failures) }, language);
    await some.task.executeSyncTask();
    expect(errorsOf(some.task)).toEqual(errors);
    expect(some.bed.log.of('DriveSyncTask').filter((e) => e.level === LogLevel.Error).map((e) => [e.text, (e.data as { errorCategory: string; rideUid: string }).rideUid])).toEqual([
      ['Ride upload failed.', 'r-1'],
      ['Ride upload failed.', 'r-2'],
    ]);
    TestBed.resetTestingModule();

    const raising = run(DriveSyncTask, { syncRides: fail(new Error('store broke')) }, language);
    await raising.task.executeSyncTask();
    expect(errorsOf(raising.task)).toEqual(failed);
    expect(raising.bed.log.of('DriveSyncTask').at(-1)?.data).toMatchObject({ operation: 'upload_ride', phase: 'sync', errorCategory: 'RideUploadError' });
  });
});

describe('FormSyncSynchronizationTask', () => {
  const draft = (draftUid: string, phase: string) => new DiagnosticError('Upload failed.', { draftUid, phase, operation: 'upload_form' });

  it.each([
    {
      language: 'en' as const,
      heading: 'Form synchronization',
      messages: [
        'Could not upload form draft d-1.',
        'Could not save the upload outcome for form draft d-2.',
        'Forms synchronization failed.',
        'Forms synchronization failed.',
      ],
    },
    {
      language: 'de' as const,
      heading: 'Formularsynchronisation',
      messages: [
        'Formularentwurf d-1 konnte nicht hochgeladen werden.',
        'Das Upload-Ergebnis für Formularentwurf d-2 konnte nicht gespeichert werden.',
        'Formularsynchronisation fehlgeschlagen.',
        'Formularsynchronisation fehlgeschlagen.',
      ],
    },
  ])('reports each member of the aggregate in $language', async ({ language, heading, messages }) => {
    const aggregate = new AggregateError(
      [draft('d-1', 'prepare_upload'), draft('d-2', 'persist_upload_outcome'), new DiagnosticError('List failed.', { phase: 'load_published_forms' }), new Error('plain')],
      'Error synchronizing forms',
    );
    const { task, bed, stores, util } = run(FormSyncSynchronizationTask, { syncForms: fail(aggregate) }, language);

    await task.executeSyncTask();

    expect(stores.syncForms).toHaveBeenCalledWith({ syncRunId: util.syncRunId, task: 'FormSyncSynchronizationTask' });
    expect(errorsOf(task)).toEqual({ [heading]: messages });
    expect(bed.log.of('FormSyncSynchronizationTask').map((e) => [e.text, (e.data as { errorCategory: string }).errorCategory])).toEqual([
      ['Upload failed.', 'FormUploadError'],
      ['Upload failed.', 'FormUploadError'],
      ['List failed.', 'FormSyncError'],
      ['Forms synchronization failed.', 'FormSyncError'],
    ]);
  });

  it.each([
    { name: 'a plain error', error: new Error('offline') },
    { name: 'an empty aggregate', error: new AggregateError([], 'nothing') },
    { name: 'a thrown text', error: 'offline' },
  ])('reports $name as one forms failure', async ({ error }) => {
    const { task, bed } = run(FormSyncSynchronizationTask, { syncForms: fail(error) });

    await task.executeSyncTask();

    expect(errorsOf(task)).toEqual({ 'Form synchronization': ['Forms synchronization failed.'] });
    expect(bed.log.of('FormSyncSynchronizationTask')[0].data).toMatchObject({ operation: 'sync_forms', phase: 'sync', errorCategory: 'FormSyncError', error });
  });

  it('logs a success', async () => {
    const { task, bed } = run(FormSyncSynchronizationTask, {});
    await task.executeSyncTask();
    expect(bed.log.of('FormSyncSynchronizationTask').map((e) => e.text)).toEqual(['Forms synchronization completed successfully.']);
  });
});
