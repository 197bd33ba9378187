/** Raised at a check point of a cancelled run; every layer passes it on unchanged. */
export class SynchronizationCancelledError extends Error {
  constructor(message = 'Synchronization canceled by user') {
    super(message);
    this.name = 'SynchronizationCancelledError';
  }
}

/** A task's collected errors: message texts by category (or by the heading the widget shows). */
export type TaskErrors = Map<string, string[]>;

/** The run's collected errors by task name, in the order they arose. */
export type RunErrors = Map<string, TaskErrors>;

/** Appends a message to the list under `key`, creating the list. */
export function appendError(errors: TaskErrors, key: string, message: string): void {
  const list = errors.get(key);
  if (list) list.push(message);
  else errors.set(key, [message]);
}

/** The message of an error, or its text form when it is none. */
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
