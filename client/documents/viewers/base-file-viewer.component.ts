import { Directive, computed, input, output } from '@angular/core';

import type { FileViewerId } from '../../ui-components/file-viewer-id';
import type { ViewerSelection } from './viewer-selection';

/** What every viewer of the file viewer takes and reports. */
@Directive()
export abstract class BaseFileViewerComponent {
  readonly viewerId = input.required<FileViewerId>();
  readonly identifier = input.required<string>();
  readonly selectedFileEntry = input.required<ViewerSelection>();
  readonly makeActive = output<void>();

  abstract readonly supportedFileTypes: readonly string[];

  /** The id of the element the viewer renders into. */
  readonly containerId = computed(() => `${this.viewerId()}-${this.identifier()}`);
}
