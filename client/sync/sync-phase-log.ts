import { LogLevel } from '../core/logging/log-level';

export type SyncPhase = 'check_stolen' | 'pre_sync' | 'task' | 'finish' | 'complete';
export type SyncOutcome = 'success' | 'partial' | 'canceled' | 'error';
export type AbortReason = 'user' | 'logged_out' | 'device_wipe';

const PHASE_TEXT: Record<SyncPhase, string> = {
  check_stolen: 'Stolen device check',
  pre_sync: 'Pre-sync',
  task: 'Synchronization task',
  finish: 'Synchronization finalization',
  complete: 'Synchronization',
};

export interface PhaseDetails {
  readonly task?: string;
  readonly error?: unknown;
  readonly errorCount?: number;
  readonly abortReason?: AbortReason;
}

export interface PhaseRecord {
  readonly text: string;
  readonly level: LogLevel;
  readonly fields: Readonly<Record<string, unknown>>;
}

/** The one log record a phase of a run writes. */
export function phaseRecord(
  syncRunId: string,
  phase: SyncPhase,
  outcome: SyncOutcome,
  durationMs: number,
  { task, error, errorCount, abortReason }: PhaseDetails = {},
): PhaseRecord {
  const subject = task ? `Synchronization task ${task}` : PHASE_TEXT[phase];
  const text = outcome === 'success' ? `${subject} completed successfully.` : 'Synchronization phase completed.';
  const level = outcome === 'error' ? LogLevel.Error : outcome === 'partial' ? LogLevel.Warning : LogLevel.Info;
  return {
    text,
    level,
    fields: {
      syncRunId,
      phase,
      outcome,
      durationMs: Math.round(durationMs),
      ...(outcome === 'canceled' ? { abortReason: abortReason ?? 'cancellation_requested', errorCategory: 'SynchronizationIncomplete' } : {}),
      ...(task === undefined ? {} : { task }),
      ...(error === undefined ? {} : { error }),
      ...(errorCount === undefined ? {} : { errorCount }),
    },
  };
}
