// Stand-ins: replaced when the viewers land (documents viewer, its page header and service).
// The service only remembers the last selection, so the lists can mark it.
import { ChangeDetectionStrategy, Component, Injectable, computed, signal } from '@angular/core';

import type { FileEntry } from '../../documents/catalogue/file-entry';

/** What a viewer shows: the entry (possibly with list fields such as `dossierItem`) and its page. */
export interface ViewerSelection {
  readonly fileStorageEntry: FileEntry;
  readonly pageIndex?: number;
}

@Injectable({ providedIn: 'root' })
export class DocumentsViewerService {
  private readonly primary = signal<ViewerSelection | undefined>(undefined);
  private readonly fullScreen = signal(false);

  readonly fullScreenEnabled = this.fullScreen.asReadonly();
  readonly activeEntries = computed<readonly ViewerSelection[]>(() => {
    const primary = this.primary();
    return primary ? [primary] : [];
  });

  onEntrySelected(entry: FileEntry, pageIndex?: number): void {
    if (entry.fileType === 'dir') return;
    this.primary.set({ fileStorageEntry: entry, pageIndex });
  }

  disableFullScreen(): void {
    this.fullScreen.set(false);
  }
}

@Component({
  selector: 'client-pages-documents-page-header',
  template: '',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DocumentsPageHeaderComponent {}

@Component({
  selector: 'client-pages-documents-viewer',
  template: '',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DocumentsViewerComponent {}
