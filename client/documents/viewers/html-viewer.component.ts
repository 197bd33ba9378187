import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { DomSanitizer } from '@angular/platform-browser';

import { TextFileViewerBase } from './text-file-viewer-base';
import { VIEWER_FILE_TYPES, ViewerType } from './viewer-selection';

/**
 * A stored HTML document in a sandboxed frame: its scripts run in an opaque origin of their own,
 * so they reach neither the client nor the host. The sandbox is a static attribute, in place
 * before any content is set, and never allows the same origin.
 */
@Component({
  selector: 'tamorlink-ui-components-html-viewer',
  template: `
    <div class="viewer-area" [id]="containerId()" (click)="makeActive.emit()">
      @if (document(); as document) {
        <iframe class="viewer-frame html-viewer-frame" sandbox="allow-scripts" [srcdoc]="document" title=""></iframe>
      }
    </div>
  `,
  styleUrl: './viewer-area.scss',
  styles: `
    .html-viewer-frame {
      background: var(--ion-color-light);
    }
    :host-context(.ion-palette-dark) .html-viewer-frame {
      filter: invert(1) hue-rotate(-180deg);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class HtmlViewerComponent extends TextFileViewerBase {
  readonly supportedFileTypes = VIEWER_FILE_TYPES[ViewerType.HTML];
  private readonly sanitizer = inject(DomSanitizer);

  // Scripts must run, so the body is not sanitised: the sandbox keeps it apart.
  readonly document = computed(() => {
    const text = this.textContent();
    return text ? this.sanitizer.bypassSecurityTrustHtml(text) : undefined;
  });
}
