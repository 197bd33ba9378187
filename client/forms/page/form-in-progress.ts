import { Injectable, inject } from '@angular/core';
import * as z from 'zod/mini';

import { LoggerService } from '../../core/logging/logger.service';
import { ScopedKeyValueStorageService } from '../../core/storage/scoped-key-value-storage.service';
import { UserStorageKeys } from '../../core/storage/storage-keys';
import { KeyedSerialChains } from '../../core/store/serial-chain';
import type { UserProfile } from '../../core/user/user-profile';
import type { FormValue } from '../forms.model';
import type { FormListItem } from './form-list-items';

/** Values typed into the open form and not saved yet, with the entry they belong to. */
export interface FormInProgress {
  readonly tab: 'forms' | 'completed';
  readonly item: FormListItem;
  readonly value: FormValue;
}

const inProgressSchema = z.object({
  tab: z.enum(['forms', 'completed']),
  item: z.looseObject({ uid: z.string(), name: z.catch(z.string(), ''), formId: z.union([z.string(), z.number()]), revision: z.union([z.string(), z.number()]) }),
  value: z.record(z.string(), z.unknown()),
});

/** How long typing rests before the values are kept. */
export const KEEP_DELAY_MS = 300;

/**
 * Keeps the open form's unsaved values per user, so a crash or a kill loses nothing typed. The
 * writes of one user run in order, so a late removal never overtakes the keeping before it.
 */
@Injectable({ providedIn: 'root' })
export class FormInProgressStorage {
  private readonly storage = inject(ScopedKeyValueStorageService);
  private readonly logger = inject(LoggerService);
  private readonly writes = new KeyedSerialChains();

  async read(profile: UserProfile): Promise<FormInProgress | undefined> {
    try {
      const parsed = inProgressSchema.safeParse(await this.storage.get<unknown>(UserStorageKeys.formInProgress, profile));
      return parsed.success ? (parsed.data as FormInProgress) : undefined;
    } catch (error) {
      this.logger.warn('FormInProgressStorage', 'Could not read the unsaved form values', error);
      return undefined;
    }
  }

  keep(profile: UserProfile, progress: FormInProgress): Promise<void> {
    return this.write(profile, () => this.storage.set(UserStorageKeys.formInProgress, profile, progress));
  }

  clear(profile: UserProfile): Promise<void> {
    return this.write(profile, () => this.storage.remove(UserStorageKeys.formInProgress, profile));
  }

  private write(profile: UserProfile, work: () => Promise<void>): Promise<void> {
    return this.writes.run(this.storage.getScope(profile), work).catch((error: unknown) => {
      this.logger.warn('FormInProgressStorage', 'Could not keep the unsaved form values', error);
    });
  }
}
