import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';
import { IonIcon } from '../../core/ionic/ionic';

import type { FileEntry } from '../catalogue/file-entry';
import { FileBreadcrumbService } from '../breadcrumb/file-breadcrumb.service';

/** Where the entry lies, as one line under its name. */
@Component({
  selector: 'tamorlink-ui-components-doc-file-list-item-path',
  imports: [IonIcon],
  template: `<ion-icon name="home-outline" aria-hidden="true" /><span class="doc-file-path-text">/{{ path() }}</span>`,
  styles: `
    :host {
      display: flex;
      align-items: center;
      gap: 4px;
      font-size: 12px;
      color: var(--ion-color-medium);
      min-width: 0;
    }
    .doc-file-path-text {
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DocFileListItemPathComponent {
  private readonly breadcrumbs = inject(FileBreadcrumbService);
  readonly entry = input.required<FileEntry>();
  protected readonly path = computed(() => this.breadcrumbs.getCompletePath(this.entry()));
}
