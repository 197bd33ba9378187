/** A user-timing mark of a run's step; the synchronisation benchmark's timeline reads them. */
export function markSyncStep(step: string): void {
  performance.mark(`sync:${step}`);
}

/** A new run drops the marks of the one before. */
export function clearSyncMarks(): void {
  for (const mark of performance.getEntriesByType('mark')) if (mark.name.startsWith('sync:')) performance.clearMarks(mark.name);
}
