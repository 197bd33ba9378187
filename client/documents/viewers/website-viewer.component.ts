import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { DomSanitizer } from '@angular/platform-browser';

import { BaseFileViewerComponent } from './base-file-viewer.component';
import { VIEWER_FILE_TYPES, ViewerType, safeWebsiteUrl, websiteUrlOf } from './viewer-selection';

/** A web site in a sandboxed frame; only http and https addresses are shown. */
@Component({
  selector: 'tamorlink-ui-components-website-viewer',
  template: `
    <div class="viewer-area" [id]="containerId()">
      @if (url(); as url) {
        <iframe class="viewer-frame website-viewer-frame" sandbox="allow-scripts" [src]="url" title=""></iframe>
      }
    </div>
  `,
  styleUrl: './viewer-area.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class WebsiteViewerComponent extends BaseFileViewerComponent {
  readonly supportedFileTypes = VIEWER_FILE_TYPES[ViewerType.WEBSITE];
  private readonly sanitizer = inject(DomSanitizer);

  readonly url = computed(() => {
    const url = safeWebsiteUrl(websiteUrlOf(this.selectedFileEntry().fileStorageEntry));
    return url ? this.sanitizer.bypassSecurityTrustResourceUrl(url) : undefined;
  });
}
