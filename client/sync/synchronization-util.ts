import { v4 as uuidv4 } from 'uuid';

import type { ProfileWrites } from '../core/user/profile-writes';
import { EarlyManifests } from './almanac/manifest-download';
import { type PreSyncResult, type RemoteAlmanacInfo, parseAlmanacList } from './pre-sync-result';

/** A path without one leading "/" and then without one leading "data/"; nothing for an empty path. */
export function normalizePathToSamePrefix(path: string | null | undefined): string | undefined {
  if (!path) return undefined;
  const withoutSlash = path.startsWith('/') ? path.slice(1) : path;
  return withoutSlash.startsWith('data/') ? withoutSlash.slice('data/'.length) : withoutSlash;
}

/** The context of one synchronisation run, handed to each of its tasks. */
export class SynchronizationUtil {
  /** Tags every log record of the run. */
  readonly syncRunId: string = uuidv4();
  /** Manifests asked for before the almanac task's turn. */
  readonly earlyManifests = new EarlyManifests();
  private result: PreSyncResult | undefined;

  constructor(
    private readonly canceled: () => boolean,
    /** The profile the run was started for; every write of the run asks it first. */
    readonly writes: ProfileWrites,
  ) {}

  get isCanceled(): boolean {
    return this.canceled();
  }

  get preSyncResult(): PreSyncResult | undefined {
    return this.result;
  }

  setPreSyncResult(result: PreSyncResult): void {
    this.result = result;
  }

  /**
   * The published almanacs by identifier, in the result's order; a repeated identifier keeps its
   * first place and takes the later value. A missing or malformed list fails: read as "none" it
   * would delete every document of the user.
   */
  getAlmanacInfos(): Map<string, RemoteAlmanacInfo> {
    const list = this.result ? parseAlmanacList(this.result.almanacs) : undefined;
    if (!list) throw new Error('Missing remote almanacs');
    return new Map(list.map((info) => [info.identifier, info]));
  }

  normalizePathToSamePrefix(path: string | null | undefined): string | undefined {
    return normalizePathToSamePrefix(path);
  }
}
