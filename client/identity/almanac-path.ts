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

/**
 * The form in which a looked-up path meets a manifest's: no slashes at either end and no leading
 * "data/", which the server puts in front of most manifest paths.
 */
export function almanacLookupKey(path: string | null | undefined): string {
  const normalized = normalizeAlmanacPath(path);
  return normalized === 'data' ? '' : normalizeAlmanacPath(normalized.replace(/^data\//, ''));
}
