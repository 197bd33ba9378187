import { Injectable, inject } from '@angular/core';

import { UserStore } from '../../core/user/user.store';
import type { FileEntry } from '../catalogue/file-entry';
import { FileStorageService } from '../files/file-storage.service';
import { DocumentStorageService } from '../storage/document-storage.service';

/** How a stored document becomes a URL the webview loads. */
@Injectable({ providedIn: 'root' })
export class FileViewerService {
  private readonly users = inject(UserStore);
  private readonly documents = inject(DocumentStorageService);
  private readonly files = inject(FileStorageService);

  /** Whether the document is on the device for the current user; false without checksum or user. */
  async fileExists(entry: FileEntry): Promise<boolean> {
    const profile = this.users.userProfile();
    if (!entry.checksum || !profile) return false;
    return this.documents.fileExistsForUser(entry.checksum, profile);
  }

  supportsFileType(types: readonly string[], entry: FileEntry | undefined): boolean {
    if (!entry) return false;
    return types.includes((entry.fileType ?? '').toLowerCase());
  }

  /** The file-serving URL of the stored document. */
  getFileUrl(entry: FileEntry): Promise<string> {
    return this.files.getUrlForPath(this.documents.generateFilePathFromChecksum(entry.checksum ?? ''));
  }
}
