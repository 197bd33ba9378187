import { ChangeDetectionStrategy, Component, effect, inject, signal, untracked } from '@angular/core';
import { DomSanitizer, type SafeUrl } from '@angular/platform-browser';

import { BaseFileViewerComponent } from './base-file-viewer.component';
import { FileViewerService } from './file-viewer.service';
import { VIEWER_FILE_TYPES, ViewerType } from './viewer-selection';

/** An image at its natural size in an area that scrolls both ways. */
@Component({
  selector: 'tamorlink-ui-components-image-viewer',
  template: `
    <div class="viewer-area viewer-scroll" [id]="containerId()" (click)="makeActive.emit()">
      @if (url(); as url) {
        <img class="image-viewer-image" [src]="url" alt="" />
      }
    </div>
  `,
  styleUrl: './viewer-area.scss',
  styles: `
    .image-viewer-image {
      display: block;
      max-width: none;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ImageViewerComponent extends BaseFileViewerComponent {
  readonly supportedFileTypes = VIEWER_FILE_TYPES[ViewerType.IMAGE];
  private readonly viewers = inject(FileViewerService);
  private readonly sanitizer = inject(DomSanitizer);
  readonly url = signal<SafeUrl | undefined>(undefined);

  constructor() {
    super();
    let latest = 0;
    effect(() => {
      const entry = this.selectedFileEntry().fileStorageEntry;
      untracked(() => {
        const load = ++latest;
        this.url.set(undefined);
        if (!this.viewers.supportsFileType(this.supportedFileTypes, entry)) return;
        // Our own file-serving address, which the URL sanitizer does not know.
        this.viewers.getFileUrl(entry).then(
          (url) => load === latest && this.url.set(this.sanitizer.bypassSecurityTrustUrl(url)),
          () => undefined,
        );
      });
    });
  }
}
