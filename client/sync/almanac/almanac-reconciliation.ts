import { cloneDeep } from 'lodash-es';

import type { AlmanacManifest, FileEntry } from '../../documents/catalogue/file-entry';
import { TRAIN_SCHEDULE_ROOT } from '../../documents/catalogue/file-entry';
import { TRAIN_SCHEDULES_KEY, almanacLookupKey, normalizeAlmanacPath } from '../../identity/almanac-path';
import { stripConfirmationFields } from '../../identity/identity-helpers';
import type { AssignedAlmanacIdentity } from '../../identity/identity.model';
import type { PageTitle } from '../../identity/predefined-pages';
import { markSyncStep } from '../sync-marks';
import { getAlmanacGroup, isKnowledgeAlmanac } from './almanac-choice';

export const YIELD_INTERVAL = 500;

/** What the reconciliation reads of the identity and the run. */
export interface ReconcileContext {
  readonly assigned: ReadonlyMap<string, AssignedAlmanacIdentity>;
  /** The daily La page's path with the user's placeholders filled in. */
  readonly dailyLaPath: string | undefined;
  /** The important-documents path with the user's placeholders filled in. */
  readonly importantDocumentsPath: string | undefined;
  readonly knowledgePaths: readonly (string | undefined)[];
  readonly knowledgeTitle: PageTitle;
  /** Throws when the run was cancelled. */
  readonly checkCanceled: () => void;
  /** One turn of the event loop. */
  readonly nextTurn: () => Promise<void>;
}

interface AlmanacSettings {
  identityGroup?: string;
  identityTitle?: Readonly<Record<string, string>>;
  rootFsEntryName?: string;
  isLaFile?: boolean;
  timetable: boolean;
  pathPrefix: string;
  knowledge: boolean;
}

function settingsOf(manifest: AlmanacManifest, context: ReconcileContext): AlmanacSettings {
  const settings: AlmanacSettings = { timetable: false, pathPrefix: '', knowledge: false };
  const page = getAlmanacGroup(manifest, context.assigned);
  if (page) {
    settings.identityGroup = page.group;
    if (page.title) settings.identityTitle = { ...page.title };
  }
  const key = almanacLookupKey(manifest.path);
  const dailyLa = almanacLookupKey(context.dailyLaPath);
  const important = almanacLookupKey(context.importantDocumentsPath);
  if (normalizeAlmanacPath(manifest.path).startsWith(TRAIN_SCHEDULES_KEY)) {
    settings.identityGroup = 'trainschedules';
    settings.rootFsEntryName = TRAIN_SCHEDULE_ROOT;
    settings.timetable = true;
  } else if (dailyLa !== '' && key.endsWith(dailyLa)) {
    settings.identityGroup = 'dailyla';
    settings.isLaFile = true;
  } else if (important !== '' && key.endsWith(important)) {
    settings.identityGroup = 'important-documents';
  } else if (isKnowledgeAlmanac(manifest, context.knowledgePaths)) {
    const segments = normalizeAlmanacPath(manifest.path).split('/').filter(Boolean);
    const name = segments.at(-1) ?? 'Kenntnis';
    const group = segments.length > 1 ? segments[segments.length - 2] : 'Kenntnisgruppe';
    settings.identityGroup = 'sync-knowledge';
    settings.identityTitle = { ...context.knowledgeTitle };
    settings.pathPrefix = `/${group}/${name}`;
    settings.knowledge = true;
  }
  return settings;
}

/** A counter of loop steps that gives the event loop a turn at every 500th. */
class Turns {
  private count = 0;

  constructor(private readonly context: ReconcileContext) {}

  async step(skipTurn = false): Promise<void> {
    this.count += 1;
    if (this.count % YIELD_INTERVAL !== 0 || skipTurn) return;
    this.context.checkCanceled();
    await this.context.nextTurn();
    this.context.checkCanceled();
  }
}

/**
 * The manifest's entries as the device keeps them: copies without confirmation state, labelled
 * with the almanac's group and settings, each with its folder path. Fails on a cyclic hierarchy.
 */
export async function updateAlmanacFileStorageEntries(manifest: AlmanacManifest, context: ReconcileContext): Promise<AlmanacManifest> {
  context.checkCanceled();
  const turns = new Turns(context);
  const files: FileEntry[] = [];
  const byUuid = new Map<string, FileEntry>();
  for (const entry of manifest.files) {
    const copy = stripConfirmationFields(cloneDeep(entry));
    files.push(copy);
    if (!byUuid.has(copy.uuid)) byUuid.set(copy.uuid, copy);
    await turns.step();
  }

  markSyncStep('almanac: entries copied');
  const settings = settingsOf(manifest, context);
  const folderPaths = new Map<string, string>();
  const folderPath = async (identifier: string): Promise<string> => {
    const known = folderPaths.get(identifier);
    if (known !== undefined) return known;
    const walked: FileEntry[] = [];
    const passed = new Set<string>();
    let base = '/';
    for (let current: string | undefined = identifier; ; ) {
      const memo = folderPaths.get(current);
      if (memo !== undefined) {
        base = memo;
        break;
      }
      if (passed.has(current)) throw new Error(`Cyclic Almanac parent hierarchy at ${current}`);
      passed.add(current);
      const folder = byUuid.get(current);
      if (!folder) {
        folderPaths.set(current, '/');
        break;
      }
      walked.push(folder);
      await turns.step();
      current = folder.parentUuid;
    }
    for (let i = walked.length - 1; i >= 0; i--) {
      base = `${base}${walked[i].name}/`;
      folderPaths.set(walked[i].uuid, base);
    }
    return folderPaths.get(identifier) ?? '/';
  };

  const reconciled: FileEntry[] = [];
  for (const [index, entry] of files.entries()) {
    const isFolder = entry.fileType === 'dir';
    const extended: FileEntry = {
      ...entry,
      ...(settings.identityGroup !== undefined ? { identityGroup: settings.identityGroup } : {}),
      ...(settings.identityTitle !== undefined ? { identityTitle: settings.identityTitle } : {}),
      ...(settings.rootFsEntryName !== undefined ? { rootFsEntryName: settings.rootFsEntryName } : {}),
      ...(settings.isLaFile ? { isLaFile: true } : {}),
      ...(settings.timetable && !isFolder ? { onDemand: true } : {}),
      path: settings.pathPrefix + (await folderPath(entry.parentUuid)),
      isRemoteFavorite: (entry.tags ?? []).some((tag) => tag.isFavorite === true),
    };
    reconciled.push(extended);
    await turns.step(index === files.length - 1);
  }
  context.checkCanceled();
  return {
    ...manifest,
    files: reconciled,
    ...(settings.knowledge ? { isKnowledgeAlmanac: true } : {}),
  };
}
