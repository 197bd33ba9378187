import { DOCUMENT, Injectable, InjectionToken, Injector, computed, effect, inject, signal, untracked } from '@angular/core';

import { ConfigurationStore } from '../core/configuration/configuration.store';
import { DeviceStore } from '../core/device/device.store';
import { LoggerService } from '../core/logging/logger.service';
import { preconnectToSyncServer } from '../core/sync-http/sync-server-url';
import { ProfileWrites } from '../core/user/profile-writes';
import { UserStore } from '../core/user/user.store';
import { MONOTONIC_CLOCK, SynchronizationProgressService } from './progress/synchronization-progress.service';
import { type RunErrors, SynchronizationCancelledError, type TaskErrors, appendError, errorText } from './sync-errors';
import { type AbortReason, type PhaseDetails, type SyncOutcome, type SyncPhase, phaseRecord } from './sync-phase-log';
import type { Personalization, SyncTask, SyncTaskClass } from './sync-task';
import { clearSyncMarks, markSyncStep } from './sync-marks';
import { SynchronizationUtil } from './synchronization-util';
import { AlmanacSynchronizationTask } from './tasks/almanac-sync.task';
import { CheckStolenTask } from './tasks/check-stolen.task';
import { ConfigurationSyncTask } from './tasks/configuration-sync.task';
import { ConfirmationSyncTask } from './tasks/confirmation-sync.task';
import { DriveSyncTask } from './tasks/drive-sync.task';
import { FinishSynchronizationTask } from './tasks/finish-synchronization.task';
import { FormSyncSynchronizationTask } from './tasks/form-sync.task';
import { PreSyncTask } from './tasks/pre-sync.task';

/** The main sequence of a run, in its order; tests give fake tasks. */
export const MAIN_SYNC_TASKS = new InjectionToken<readonly SyncTaskClass[]>('MAIN_SYNC_TASKS', {
  providedIn: 'root',
  factory: () => [ConfigurationSyncTask, ConfirmationSyncTask, DriveSyncTask, FormSyncSynchronizationTask, AlmanacSynchronizationTask],
});

export interface SyncRunResult {
  readonly executedSyncTasks: ReadonlySet<string>;
  readonly failedSyncTasks: ReadonlyMap<string, unknown>;
  readonly syncErrors: RunErrors;
}

const CONTEXT = 'SynchronizationService';
const INCOMPLETE = 'SynchronizationIncomplete';
const INCOMPLETE_MESSAGE = 'Synchronization was canceled before all tasks completed.';
/** The run's own failure before its tasks, shown when errors are shown. */
const FAILED = 'SynchronizationFailed';
// These end with a reload of the client: nobody is left to read them.
const RELOADING = new Set(['Device is stolen!', 'Device depersonalized']);

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** The error a run fails with, and the task whose failure it reports. */
class RunFailure {
  constructor(
    readonly error: Error,
    readonly taskName: string,
  ) {}
}

/**
 * Runs one synchronisation of the current user's device at a time: the stolen-device check, the
 * pre-synchronisation, the five area tasks and the finish, which sets the last synchronisation
 * time. Tasks collect their failures; only the first two steps end a run with an error.
 */
@Injectable({ providedIn: 'root' })
export class SynchronizationService {
  private readonly injector = inject(Injector);
  private readonly progress = inject(SynchronizationProgressService);
  private readonly configuration = inject(ConfigurationStore);
  private readonly users = inject(UserStore);
  private readonly devices = inject(DeviceStore);
  private readonly logger = inject(LoggerService);
  private readonly clock = inject(MONOTONIC_CLOCK);
  private readonly mainTasks = inject(MAIN_SYNC_TASKS);
  private readonly document = inject(DOCUMENT);

  private readonly canceledState = signal(false);
  private abortReason: AbortReason | undefined;
  private readonly canCancelState = signal(false);
  private readonly syncErrorsState = signal<RunErrors | undefined>(undefined);
  private readonly lastRunErrorsState = signal<RunErrors | undefined>(undefined);
  private readonly completionState = signal(0);
  /** Callers waiting for the run going to end. */
  private readonly runEnded: (() => void)[] = [];

  readonly isCanceled = this.canceledState.asReadonly();
  readonly canCancelSynchronization = this.canCancelState.asReadonly();
  readonly syncErrors = this.syncErrorsState.asReadonly();
  /** The errors of the run that ended last, whether or not it showed them; none while a run goes. */
  readonly lastRunErrors = this.lastRunErrorsState.asReadonly();
  readonly syncRunning = computed(() => this.configuration.syncRunning());
  readonly synchronizationCompletion = this.completionState.asReadonly();

  constructor() {
    let hadUser = false;
    effect(() => {
      const loggedIn = !!this.users.currentUser();
      const loggedOut = hadUser && !loggedIn;
      hadUser = loggedIn;
      if (loggedOut) untracked(() => this.onLoggedOut());
    });
  }

  /**
   * Resolves with the result once the run reached its end ("success", "partial", "canceled").
   * Fails at once while a run is active, and when the personalisation data is missing, the
   * stolen-device check fails or finds the device stolen, or the pre-synchronisation fails.
   */
  async startSynchronization(showErrors = true): Promise<SyncRunResult> {
    // The guard and the progress record fall in one turn: of two starts, the second fails.
    if (this.progress.synchronizationProgress()) throw new Error('Synchronization is already running');
    this.canceledState.set(false);
    this.abortReason = undefined;
    this.canCancelState.set(false);
    this.syncErrorsState.set(undefined);
    this.lastRunErrorsState.set(undefined);
    const errors: RunErrors = new Map();
    const writes = ProfileWrites.ofCurrent(this.users.userProfile, (what) =>
      this.logger.warn(CONTEXT, 'A write of the run was dropped: its user is no longer signed in.', { syncRunId: util.syncRunId, write: what }),
    );
    const util = new SynchronizationUtil(() => this.canceledState() || !writes.isCurrent(), writes);
    const startedAt = this.clock();
    clearSyncMarks();
    markSyncStep('start');
    let outcome: SyncOutcome = 'error';
    this.logger.info(CONTEXT, 'Synchronization started.', { syncRunId: util.syncRunId, phase: 'start' });
    this.configuration.setSyncRunning(true);
    const initialized = this.progress.initSyncProgress();
    try {
      await initialized;
      await this.runBeforeTasks(util, errors);
      // A run cancelled meanwhile (a logout) ends at its first task: nothing more is asked for.
      if (!util.isCanceled) {
        // The almanac manifests come last; the webview's connection for them opens meanwhile, and
        // the manifests themselves are asked for while the other tasks run.
        preconnectToSyncServer(this.document, this.users.currentUser()?.syncDevice?.serverUrl ?? '');
        if (this.mainTasks.includes(AlmanacSynchronizationTask)) {
          AlmanacSynchronizationTask.requestManifestsEarly(this.injector, this.validatePersonalizationData(), util);
        }
      }
      const result = await this.runTasks(util, errors);
      outcome = result.outcome;
      return result.result;
    } finally {
      util.earlyManifests.cancelAll();
      markSyncStep('complete');
      this.log(util, 'complete', outcome, startedAt);
      this.canCancelState.set(false);
      if (showErrors && errors.size > 0) this.syncErrorsState.set(errors);
      if (errors.size > 0) this.lastRunErrorsState.set(errors);
      this.configuration.setSyncRunning(false);
      await this.progress.unsetProgressState();
      this.completionState.update((count) => count + 1);
      for (const resolve of this.runEnded.splice(0)) resolve();
    }
  }

  /**
   * A run that starts after now: at once, or once the run going has ended, since that one may
   * have read the server's data before a change the caller has just made there. Fails as
   * `startSynchronization` does, also when another run got in first after the one going.
   */
  async startSynchronizationAfterCurrent(showErrors = true): Promise<SyncRunResult> {
    if (this.progress.synchronizationProgress()) await new Promise<void>((resolve) => this.runEnded.push(resolve));
    return this.startSynchronization(showErrors);
  }

  /** Takes effect at the run's next check point. */
  async cancelSynchronisation(): Promise<void> {
    this.requestCancel('user');
  }

  /**
   * Cancels the run going, for a wipe of the device, and resolves once it has ended or after
   * `timeoutMs`, whichever comes first; true when no run is going any more.
   */
  async cancelForWipe(timeoutMs: number): Promise<boolean> {
    if (!this.progress.synchronizationProgress()) return true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const ended = new Promise<boolean>((resolve) => this.runEnded.push(() => resolve(true)));
    this.requestCancel('device_wipe');
    const result = await Promise.race([ended, new Promise<boolean>((resolve) => (timer = setTimeout(() => resolve(false), timeoutMs)))]);
    clearTimeout(timer);
    if (!result) this.logger.warn(CONTEXT, 'The synchronization did not end in time for the wipe; the wipe goes on.', { timeoutMs });
    return result;
  }

  /**
   * The main sequence in its order. Each task is created when its turn comes, after the
   * cancellation check, with the personalisation data of that moment.
   */
  getSyncTasks(): readonly SyncTaskClass[] {
    return this.mainTasks;
  }

  validatePersonalizationData(): Personalization {
    const deviceIdCode = this.devices.deviceIdCode();
    const syncDevice = this.users.currentUser()?.syncDevice;
    if (!deviceIdCode || !syncDevice) throw new Error('Missing personalization data');
    return { deviceIdCode, syncDevice };
  }

  markSynchronizationCanceled(errors: RunErrors, failed: Map<string, unknown>, taskName: string, error?: unknown): void {
    this.addSyncError(errors, taskName, INCOMPLETE, INCOMPLETE_MESSAGE);
    failed.set(taskName, error ?? new SynchronizationCancelledError());
  }

  addSyncError(errors: RunErrors, taskName: string, category: string, message: string): void {
    let taskErrors: TaskErrors | undefined = errors.get(taskName);
    if (!taskErrors) errors.set(taskName, (taskErrors = new Map()));
    appendError(taskErrors, category, message);
  }

  private createTask(Task: SyncTaskClass, util: SynchronizationUtil): SyncTask {
    return new Task(this.injector, this.validatePersonalizationData(), util);
  }

  /** Steps 5 and 6: their failure ends the run, noted in the error map for a run that shows errors. */
  private async runBeforeTasks(util: SynchronizationUtil, errors: RunErrors): Promise<void> {
    try {
      await this.runPhase(util, 'check_stolen', () => this.createTask(CheckStolenTask, util), (error) => new RunFailure(error, CheckStolenTask.taskName));
      await this.runPhase(
        util,
        'pre_sync',
        () => this.createTask(PreSyncTask, util),
        (error) => new RunFailure(new Error('Pre Sync failed', { cause: error }), PreSyncTask.taskName),
      );
    } catch (failure) {
      if (!(failure instanceof RunFailure)) throw failure;
      const { error, taskName } = failure;
      const cause = error.cause === undefined ? error : error.cause;
      if (!RELOADING.has(errorText(cause))) {
        const text = error.cause === undefined ? error.message : `${error.message}: ${errorText(error.cause)}`;
        this.addSyncError(errors, taskName, FAILED, text);
      }
      throw error;
    }
    this.canCancelState.set(true);
  }

  private async runPhase(
    util: SynchronizationUtil,
    phase: SyncPhase,
    create: () => SyncTask,
    failure: (error: Error) => RunFailure,
  ): Promise<void> {
    const startedAt = this.clock();
    markSyncStep(phase);
    try {
      await create().executeSyncTask();
    } catch (error) {
      this.log(util, phase, 'error', startedAt, { error });
      throw failure(error instanceof Error ? error : new Error(String(error)));
    }
    this.log(util, phase, 'success', startedAt);
  }

  /** Steps 7 to 11. */
  private async runTasks(util: SynchronizationUtil, errors: RunErrors): Promise<{ outcome: SyncOutcome; result: SyncRunResult }> {
    const executed = new Set<string>();
    const failed = new Map<string, unknown>();
    let canceled = false;
    for (const Task of this.getSyncTasks()) {
      await nextTurn();
      const name = Task.taskName;
      const startedAt = this.clock();
      if (util.isCanceled) {
        this.markSynchronizationCanceled(errors, failed, name);
        this.log(util, 'task', 'canceled', startedAt, { task: name });
        canceled = true;
        break;
      }
      markSyncStep(name);
      const task = this.createTask(Task, util);
      await this.progress.updateTaskDescription(`syncTask.${name}`);
      let raised: { error: unknown } | undefined;
      try {
        await task.executeSyncTask();
      } catch (error) {
        raised = { error };
      }
      // A cancellation while the task ran drops what it collected.
      const cancellation =
        raised?.error instanceof SynchronizationCancelledError
          ? raised.error
          : util.isCanceled
            ? new SynchronizationCancelledError()
            : undefined;
      if (cancellation) {
        this.log(util, 'task', 'canceled', startedAt, { task: name });
        this.markSynchronizationCanceled(errors, failed, name, cancellation);
        canceled = true;
        break;
      }
      if (raised) {
        this.log(util, 'task', 'error', startedAt, { task: name, error: raised.error });
        failed.set(name, raised.error);
        continue;
      }
      if (task.hasErrors()) {
        const taskErrors = task.getErrors();
        errors.set(name, taskErrors);
        const errorCount = [...taskErrors.values()].reduce((sum, list) => sum + list.length, 0);
        this.log(util, 'task', 'error', startedAt, { task: name, errorCount });
      } else {
        this.log(util, 'task', 'success', startedAt, { task: name });
      }
      executed.add(name);
    }

    this.canCancelState.set(false);
    await nextTurn();
    const finishName = FinishSynchronizationTask.taskName;
    const finishStartedAt = this.clock();
    if (util.isCanceled && !canceled) {
      this.markSynchronizationCanceled(errors, failed, finishName);
      this.log(util, 'finish', 'canceled', finishStartedAt, { task: finishName });
      canceled = true;
    }
    let finishFailed = false;
    if (!canceled) {
      markSyncStep('finish');
      const finish = this.createTask(FinishSynchronizationTask, util);
      try {
        await finish.executeSyncTask();
        this.log(util, 'finish', 'success', finishStartedAt);
      } catch (error) {
        this.log(util, 'finish', 'error', finishStartedAt, { error });
        finishFailed = true;
      }
    }

    const outcome: SyncOutcome = canceled ? 'canceled' : finishFailed || failed.size > 0 || errors.size > 0 ? 'partial' : 'success';
    return { outcome, result: { executedSyncTasks: executed, failedSyncTasks: failed, syncErrors: errors } };
  }

  private requestCancel(reason: AbortReason): void {
    if (this.canceledState()) return;
    this.abortReason = reason;
    this.canceledState.set(true);
  }

  private onLoggedOut(): void {
    this.logger.info(CONTEXT, 'Canceling synchronization, user is no longer logged in.');
    if (this.progress.synchronizationProgress()) this.requestCancel('logged_out');
  }

  private log(util: SynchronizationUtil, phase: SyncPhase, outcome: SyncOutcome, startedAt: number, details: PhaseDetails = {}): void {
    const record = phaseRecord(util.syncRunId, phase, outcome, this.clock() - startedAt, { ...details, abortReason: this.abortReason });
    this.logger.log(CONTEXT, record.text, record.fields, record.level);
  }
}
