import { Injector } from '@angular/core';
import { TranslocoService } from '@jsverse/transloco';
import { firstValueFrom } from 'rxjs';

import { DiagnosticError } from '../core/diagnostics/diagnostic-error';
import type { DiagnosticRecord } from '../core/diagnostics/diagnostic-record';
import { LoggerService } from '../core/logging/logger.service';
import type { FormFields } from '../core/sync-http/form-encoding';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import type { SyncDevice } from '../core/user/user';
import { UserStore } from '../core/user/user.store';
import { AlmanacStore } from '../documents/catalogue/almanac.store';
import { IdentityStore } from '../identity/identity.store';
import { SynchronizationProgressService } from './progress/synchronization-progress.service';
import { SynchronizationCancelledError, type TaskErrors, appendError } from './sync-errors';
import type { SynchronizationUtil } from './synchronization-util';

/** Who the run works for, taken when a task is created. */
export interface Personalization {
  readonly syncDevice: SyncDevice;
  readonly deviceIdCode: string;
}

/** A task class; its `taskName` is what `getTaskName` answers, known before the task is created. */
export interface SyncTaskClass {
  readonly taskName: string;
  new (injector: Injector, personalization: Personalization, util: SynchronizationUtil): SyncTask;
}

/** One step of a synchronisation run. Tasks collect their failures instead of raising them. */
export abstract class SyncTask {
  protected className = 'SyncTask';
  protected readonly syncErrors: TaskErrors = new Map();
  protected readonly syncDevice: SyncDevice;
  protected readonly deviceIdCode: string;
  protected readonly progress: SynchronizationProgressService;
  protected readonly logger: LoggerService;
  protected readonly userStore: InstanceType<typeof UserStore>;
  protected readonly identityStore: InstanceType<typeof IdentityStore>;
  protected readonly http: SyncHttpService;
  protected readonly almanacStore: InstanceType<typeof AlmanacStore>;

  constructor(
    protected readonly injector: Injector,
    personalization: Personalization,
    protected readonly synchronizationUtil: SynchronizationUtil,
  ) {
    this.syncDevice = personalization.syncDevice;
    this.deviceIdCode = personalization.deviceIdCode;
    this.progress = injector.get(SynchronizationProgressService);
    this.logger = injector.get(LoggerService);
    this.userStore = injector.get(UserStore);
    this.identityStore = injector.get(IdentityStore);
    this.http = injector.get(SyncHttpService);
    this.almanacStore = injector.get(AlmanacStore);
  }

  abstract getTaskName(): string;

  abstract executeSyncTask(): Promise<void>;

  hasErrors(): boolean {
    return this.syncErrors.size > 0;
  }

  getErrors(): TaskErrors {
    return this.syncErrors;
  }

  /** The first reply of a POST to the sync server; fails as the transport fails. */
  protected doBackendCall(url: string, fields: FormFields): Promise<unknown> {
    return firstValueFrom(this.http.doPostRequest<unknown>(url, fields, { context: this.diagnosticContext() }));
  }

  checkIfCanceled(): void {
    if (this.synchronizationUtil.isCanceled) throw new SynchronizationCancelledError();
  }

  diagnosticContext(extra: DiagnosticRecord = {}): DiagnosticRecord {
    return { ...extra, syncRunId: this.synchronizationUtil.syncRunId, task: this.getTaskName() };
  }

  /** In the language active now; the key itself without a translator. */
  translateSyncError(key: string, uid?: string): string {
    const fullKey = `synchronizationUserInterface.diagnostics.${key}`;
    const texts = this.injector.get(TranslocoService, null);
    return texts ? texts.translate(fullKey, { uid }) : fullKey;
  }

  addSyncError(category: string, message: string, error: DiagnosticError, listKey: string = category): void {
    appendError(this.syncErrors, listKey, message);
    this.logger.error(this.className, error.message, {
      ...this.diagnosticContext(),
      ...error.diagnostic,
      errorCategory: category,
      outcome: 'error',
      error: error.cause ?? error,
    });
  }
}
