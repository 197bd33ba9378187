import { Injectable, computed, inject } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { TranslocoService } from '@jsverse/transloco';

import { FilesStore } from '../catalogue/files.store';
import type { FileEntry } from '../catalogue/file-entry';
import { isConfirmed } from './confirmation-request';
import { ConfirmationsStore } from './confirmations.store';

/** The read-confirmation requests joined with the file entries the device knows. */
@Injectable({ providedIn: 'root' })
export class ConfirmationRequestHelper {
  private readonly confirmations = inject(ConfirmationsStore);
  private readonly files = inject(FilesStore);
  private readonly texts = inject(TranslocoService);
  private readonly lang = toSignal(this.texts.langChanges$, { initialValue: this.texts.getActiveLang() });
  private readonly collator = computed(() => new Intl.Collator(this.lang() || undefined, { sensitivity: 'base' }));

  /** Files with a request, by name; requests whose file is not in `FilesStore` are left out. */
  readonly filesWithConfirmationRequests = computed<readonly FileEntry[]>(() => {
    const files = this.files.filesMap();
    const found: FileEntry[] = [];
    for (const uuid of this.confirmations.confirmationsByFileUuid().keys()) {
      const entry = files.get(uuid);
      if (entry) found.push(entry);
    }
    return found.sort((a, b) => this.collator().compare(a.name, b.name));
  });

  readonly unconfirmedFiles = computed<readonly FileEntry[]>(() =>
    this.filesWithConfirmationRequests().filter((entry) => this.needsConfirmation(entry.uuid)),
  );

  needsConfirmation(uuid: string): boolean {
    const request = this.confirmations.confirmationsByFileUuid().get(uuid);
    return !!request && !isConfirmed(request);
  }
}
