/** First path segment of the train-schedules collection, and that page's uid. */
export const TRAIN_SCHEDULES_KEY = 'trainschedules';

/**
 * The one form in which almanac paths are compared: no slashes at either end. Paths come
 * from the server's identity, from manifests and from typed configuration, each with its own
 * habits about slashes.
 */
export function normalizeAlmanacPath(path: string | null | undefined): string {
  return (path ?? '').replace(/^\/+|\/+$/g, '');
}

export function sameAlmanacPath(a: string | null | undefined, b: string | null | undefined): boolean {
  return normalizeAlmanacPath(a) === normalizeAlmanacPath(b);
}

/** Whether the path lies in the train-schedules collection (its first segment). */
export function isTrainSchedulesPath(path: string | null | undefined, trainSchedulesKey: string): boolean {
  return normalizeAlmanacPath(path).startsWith(trainSchedulesKey);
}
