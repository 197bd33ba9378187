import { ChangeDetectionStrategy, Component } from '@angular/core';

import { TextFileViewerBase } from './text-file-viewer-base';
import { VIEWER_FILE_TYPES, ViewerType } from './viewer-selection';

/** A text file as preformatted text that wraps. */
@Component({
  selector: 'tamorlink-ui-components-text-viewer',
  template: `
    <div class="viewer-area viewer-scroll" [id]="containerId()" (click)="makeActive.emit()">
      @if (textContent()) {
        <pre class="text-viewer-text">{{ textContent() }}</pre>
      }
    </div>
  `,
  styleUrl: './viewer-area.scss',
  styles: `
    .text-viewer-text {
      margin: 0;
      padding: 16px;
      white-space: pre-wrap;
      overflow-wrap: anywhere;
      word-break: break-word;
      font-family: var(--ion-font-family);
      user-select: text;
      -webkit-user-select: text;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TextViewerComponent extends TextFileViewerBase {
  readonly supportedFileTypes = VIEWER_FILE_TYPES[ViewerType.TEXT];
}
