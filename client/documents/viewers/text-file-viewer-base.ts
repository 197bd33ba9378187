import { Directive, effect, inject, signal, untracked } from '@angular/core';

import { FileStorageService } from '../files/file-storage.service';
import { DocumentStorageService } from '../storage/document-storage.service';
import { BaseFileViewerComponent } from './base-file-viewer.component';
import { FileViewerService } from './file-viewer.service';

/** A viewer that shows the document's body as text; read again at every change of the selection. */
@Directive()
export abstract class TextFileViewerBase extends BaseFileViewerComponent {
  private readonly viewers = inject(FileViewerService);
  private readonly files = inject(FileStorageService);
  private readonly documents = inject(DocumentStorageService);

  /** The body, or undefined while it is not read or could not be. */
  readonly textContent = signal<string | undefined>(undefined);
  private reads = 0;

  constructor() {
    super();
    effect(() => {
      const entry = this.selectedFileEntry().fileStorageEntry;
      untracked(() => {
        const read = ++this.reads;
        this.textContent.set(undefined);
        if (!entry.checksum || !this.viewers.supportsFileType(this.supportedFileTypes, entry)) return;
        this.files.readFile(this.documents.generateFilePathFromChecksum(entry.checksum), 'utf-8').then(
          (text) => {
            if (read === this.reads) this.textContent.set(text);
          },
          () => undefined,
        );
      });
    });
  }
}
