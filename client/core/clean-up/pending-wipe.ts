import { Injectable } from '@angular/core';
import * as z from 'zod/mini';

/** A wipe that must end in an empty device: a stolen device's, or a depersonalisation's, which keeps the registration. */
export type PendingWipeKind = 'stolen' | 'depersonalize';

const KEY = 'tamorlink-pending-wipe';
const kindSchema = z.enum(['stolen', 'depersonalize']);

/**
 * Notes such a wipe from before its first deletion until its last one is done, in the page's
 * local storage, which no wipe deletes: a start that finds the note finishes the wipe before
 * anything is shown.
 */
@Injectable({ providedIn: 'root' })
export class PendingWipe {
  /** The noted wipe; a note that cannot be read counts as a stolen device's, which leaves nothing. */
  kind(): PendingWipeKind | undefined {
    const noted = localStorage.getItem(KEY);
    if (noted === null) return undefined;
    const read = kindSchema.safeParse(noted);
    return read.success ? read.data : 'stolen';
  }

  /** Fails when the local storage refuses the note. */
  note(kind: PendingWipeKind): void {
    localStorage.setItem(KEY, kind);
  }

  done(): void {
    localStorage.removeItem(KEY);
  }
}
