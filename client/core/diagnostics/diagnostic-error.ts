import type { DiagnosticRecord } from './diagnostic-record';

/**
 * An error that carries the diagnostic fields of the work that failed (run, task, phase, item)
 * up to the code that logs it; the underlying failure is its cause.
 */
export class DiagnosticError extends Error {
  readonly diagnostic: DiagnosticRecord;

  constructor(message: string, diagnostic: DiagnosticRecord, cause?: unknown) {
    super(message, cause === undefined ? undefined : { cause });
    this.diagnostic = diagnostic;
  }
}
