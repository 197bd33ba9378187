import { Injectable, InjectionToken, Injector, inject } from '@angular/core';

import { CleanUpFilesService } from '../../core/clean-up/clean-up-files.service';
import { PendingWipe, type PendingWipeKind } from '../../core/clean-up/pending-wipe';
import { LoggerService } from '../../core/logging/logger.service';
import { GlobalStorageKeys } from '../../core/storage/storage-keys';
import { StorageWriteBlock } from '../../core/storage/storage-write-block';
import { DocumentOwnershipTrackerService } from '../../documents/ownership/document-ownership-tracker.service';
import { GeolocationService } from '../../geolocation/geolocation.service';
import { RideStore } from '../../geolocation/ride.store';
import { SynchronizationService } from '../synchronization.service';

const CONTEXT = 'DeviceWipeService';

/**
 * How long a wipe waits for a cancelled run to end: a run ends at its next check point, at the
 * latest once its running transfers have stalled (60 s). The wipe then goes on; nothing of the
 * run can be stored any more by then.
 */
export const RUN_END_TIMEOUT_MS = new InjectionToken<number>('RUN_END_TIMEOUT_MS', { providedIn: 'root', factory: () => 120_000 });

/** The deletions of a wipe, in their order. */
export const WIPE_STEPS = ['ownership', 'files', 'keys'] as const;
export type WipeStep = (typeof WIPE_STEPS)[number];

/** A wipe that stopped at `step`: that step is partly done, the later ones not at all. */
export class WipeStoppedError extends Error {
  constructor(
    readonly step: WipeStep,
    cause: unknown,
  ) {
    super(cause instanceof Error ? cause.message : String(cause), { cause });
    this.name = 'WipeStoppedError';
  }
}

export interface WipeOptions {
  /** Called from a step of the run itself (its stolen-device check, its pre-synchronisation): not waited for. */
  readonly withinRun?: boolean;
  /** Key-value keys the wipe leaves in place (the registration a depersonalisation keeps). */
  readonly keep?: readonly string[];
}

const keptBy = (kind: PendingWipeKind): readonly string[] => (kind === 'depersonalize' ? [GlobalStorageKeys.preRegisteredSyncDevice] : []);

/**
 * Deletes everything the client keeps. From its start until the reload nothing of this page is
 * stored; it ends a running synchronisation (waiting for it, bounded), the recording ride and
 * the position stream, then deletes the ownership database, every entry of the application data
 * folder and every key of the key-value store, in this order. A failing step stops the wipe and
 * is logged; what was deleted stays deleted. Every caller reloads the page afterwards, whatever
 * the outcome: only a reload opens the storage again.
 */
@Injectable({ providedIn: 'root' })
export class DeviceWipeService {
  private readonly injector = inject(Injector);
  private readonly cleanUp = inject(CleanUpFilesService);
  private readonly writeBlock = inject(StorageWriteBlock);
  private readonly pending = inject(PendingWipe);
  private readonly logger = inject(LoggerService);
  private readonly runEndTimeout = inject(RUN_END_TIMEOUT_MS);

  /** Fails with `WipeStoppedError` at the first deletion that fails. */
  async wipeLocalData({ withinRun = false, keep = [] }: WipeOptions = {}): Promise<void> {
    this.writeBlock.block();
    try {
      // Taken only now: the stolen-device check that holds this service lives from the first
      // moment of the client, and these would be created with it.
      this.injector.get(RideStore).haltRecording();
      const positions = this.injector.get(GeolocationService).haltUntilReload();
      if (!withinRun) await this.injector.get(SynchronizationService).cancelForWipe(this.runEndTimeout);
      await positions;
    } catch (cause) {
      this.logger.error(CONTEXT, 'The wipe stopped before its first deletion.', cause);
      throw new WipeStoppedError(WIPE_STEPS[0], cause);
    }
    await this.deleteFrom(WIPE_STEPS[0], keep);
  }

  /**
   * A wipe that must leave nothing behind: noted before it starts, and tried once more from the
   * step that stopped it. Fails when that fails too; the note stays then, and the next start
   * finishes the wipe before anything is shown.
   */
  async wipeForGood(kind: PendingWipeKind, { withinRun = false }: Pick<WipeOptions, 'withinRun'> = {}): Promise<void> {
    try {
      this.pending.note(kind);
    } catch (error) {
      this.logger.error(CONTEXT, 'The wipe could not be noted: a start cannot finish it.', error);
    }
    const keep = keptBy(kind);
    try {
      await this.wipeLocalData({ withinRun, keep });
    } catch (error) {
      await this.deleteFrom(error instanceof WipeStoppedError ? error.step : WIPE_STEPS[0], keep);
    }
    this.pending.done();
  }

  /**
   * At start, before anything is shown: the rest of a wipe a former page left unfinished. Its
   * kind once it is done; nothing when none was noted. Fails as a wipe does; the note stays then.
   */
  async finishPending(): Promise<PendingWipeKind | undefined> {
    const kind = this.pending.kind();
    if (kind === undefined) return undefined;
    this.writeBlock.block();
    await this.deleteFrom(WIPE_STEPS[0], keptBy(kind));
    this.pending.done();
    return kind;
  }

  private async deleteFrom(first: WipeStep, keep: readonly string[]): Promise<void> {
    const deletions: Record<WipeStep, () => Promise<void>> = {
      ownership: () => this.injector.get(DocumentOwnershipTrackerService).clearDocumentOwnership(),
      files: () => this.cleanUp.deleteAllFiles(),
      keys: () => this.cleanUp.removeAllStorageKeys(keep),
    };
    for (const step of WIPE_STEPS.slice(WIPE_STEPS.indexOf(first))) {
      try {
        await deletions[step]();
      } catch (cause) {
        this.logger.error(CONTEXT, `The wipe stopped at the step "${step}".`, cause);
        throw new WipeStoppedError(step, cause);
      }
    }
  }
}
