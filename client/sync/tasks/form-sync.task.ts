import { DiagnosticError } from '../../core/diagnostics/diagnostic-error';
import { FormsStore } from '../../forms/store/forms.store';
import { SynchronizationCancelledError } from '../sync-errors';
import { SyncTask } from '../sync-task';

/** The failures of a forms synchronisation: the members of an aggregate, else the error itself. */
function formFailures(error: unknown): DiagnosticError[] {
  const members = error instanceof AggregateError && error.errors.length > 0 ? error.errors : [error];
  return members.map((member: unknown) =>
    member instanceof DiagnosticError
      ? member
      : new DiagnosticError('Forms synchronization failed.', { operation: 'sync_forms', phase: 'sync' }, member),
  );
}

/** Uploads the queued form drafts and refreshes the published forms. */
export class FormSyncSynchronizationTask extends SyncTask {
  protected override className = 'FormSyncSynchronizationTask';

  static readonly taskName = 'FormSyncSynchronizationTask';

  getTaskName(): string {
    return FormSyncSynchronizationTask.taskName;
  }

  async executeSyncTask(): Promise<void> {
    try {
      await this.injector.get(FormsStore).syncForms(this.diagnosticContext());
      this.logger.info(this.className, 'Forms synchronization completed successfully.');
    } catch (error) {
      if (error instanceof SynchronizationCancelledError) throw error;
      const heading = this.translateSyncError('formSynchronization');
      for (const failure of formFailures(error)) {
        const { draftUid, phase } = failure.diagnostic;
        const key = phase === 'persist_upload_outcome' ? 'formUploadOutcomeSaveFailed' : draftUid ? 'formUploadFailed' : 'formSyncFailed';
        this.addSyncError(draftUid ? 'FormUploadError' : 'FormSyncError', this.translateSyncError(key, draftUid), failure, heading);
      }
    }
  }
}
