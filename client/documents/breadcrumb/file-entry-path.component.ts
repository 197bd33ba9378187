import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';

import { IconComponent } from '../../ui-components/icon/icon.component';
import type { FileEntry } from '../catalogue/file-entry';
import { FileBreadcrumbService } from './file-breadcrumb.service';

/** Where a file lies, as plain wrapping text. */
@Component({
  selector: 'tamorlink-ui-components-file-entry-path',
  imports: [IconComponent],
  template: `
    @for (item of items(); track $index; let last = $last) {
      <span class="file-path-item">
        @if (item.filename === undefined) {
          @if (item.icon) {
            <tamorlink-ui-components-icon [icon]="item.icon" [externalIcon]="item.externalIcon ?? false" />
          }
          @if (item.folder) {
            <span>{{ item.folder }}</span>
          }
        } @else {
          <span class="file-path-name">{{ item.filename }}</span>
        }
      </span>
      @if (!last) {
        <span class="file-path-separator">/</span>
      }
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-wrap: wrap;
      align-items: center;
      gap: 4px;
    }
    .file-path-item {
      display: inline-flex;
      align-items: center;
      gap: 4px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FileEntryPathComponent {
  private readonly breadcrumbs = inject(FileBreadcrumbService);
  readonly fileEntry = input.required<FileEntry>();
  protected readonly items = computed(() => this.breadcrumbs.getBreadcrumb(this.fileEntry()));
}
