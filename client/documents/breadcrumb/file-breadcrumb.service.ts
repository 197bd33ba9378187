import { Injectable, inject } from '@angular/core';
import { TranslocoService } from '@jsverse/transloco';

import { IdentityPagesStore } from '../../identity/identity-pages.store';
import type { FileEntry } from '../catalogue/file-entry';
import type { BreadcrumbItem } from '../lists/file-list-entry';
import { type BreadcrumbContext, breadcrumbOf, completePathOf } from './file-breadcrumb';

/** Where a file lies, as breadcrumb items and as text, in the active language. */
@Injectable({ providedIn: 'root' })
export class FileBreadcrumbService {
  private readonly pages = inject(IdentityPagesStore);
  private readonly texts = inject(TranslocoService);

  getBreadcrumb(entry: FileEntry): BreadcrumbItem[] {
    return breadcrumbOf(entry, this.context());
  }

  getCompletePath(entry: FileEntry): string {
    return completePathOf(entry, this.context());
  }

  private context(): BreadcrumbContext {
    return {
      lang: this.texts.activeLang(),
      singlePage: (group) => this.pages.folderPagesOf(group).length === 1,
    };
  }
}
