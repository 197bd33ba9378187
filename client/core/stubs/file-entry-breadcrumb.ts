// Stand-in: replaced when the document lists land with their breadcrumb. It shows nothing.
import { ChangeDetectionStrategy, Component, input } from '@angular/core';

import type { FileEntry } from '../../documents/catalogue/file-entry';

@Component({
  selector: 'tamorlink-ui-components-file-entry-breadcrumb',
  template: '',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FileEntryBreadcrumbComponent {
  readonly fileEntry = input.required<FileEntry>();
}

// Stand-in: replaced when the document lists land with their path; it shows the name only.
@Component({
  selector: 'tamorlink-ui-components-file-entry-path',
  template: '{{ fileEntry().name }}',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FileEntryPathComponent {
  readonly fileEntry = input.required<FileEntry>();
}
