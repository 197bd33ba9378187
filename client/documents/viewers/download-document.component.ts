import { ChangeDetectionStrategy, Component, inject, input } from '@angular/core';
import { IonButton, IonSpinner } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { LoggerService } from '../../core/logging/logger.service';
import type { FileEntry } from '../catalogue/file-entry';
import { FilesStore } from '../catalogue/files.store';
import { DocumentDownloadService } from '../storage/document-download.service';

const CONTEXT = 'DownloadDocumentComponent';

/** The prompt to fetch a document that is not on the device for this user. */
@Component({
  selector: 'tamorlink-ui-components-download-document',
  imports: [IonButton, IonSpinner, TranslocoPipe],
  template: `
    <div class="download-document">
      <img class="download-document-image" src="/assets/k3v3-icons/cloud-download.svg" alt="" />
      <p class="download-document-text">{{ 'documentsDownloader.pleaseDownloadDocument' | transloco }}</p>
      <ion-button class="download-document-button" [disabled]="downloading()" (click)="download()">
        @if (downloading()) {
          <ion-spinner class="download-document-spinner" name="circular" />
        }
        {{ 'documentsDownloader.downloadDocument' | transloco }}
      </ion-button>
    </div>
  `,
  styles: `
    :host {
      display: flex;
      flex: 1 1 auto;
      align-items: center;
      justify-content: center;
    }
    .download-document {
      display: flex;
      flex-direction: column;
      align-items: center;
      gap: 24px;
    }
    .download-document-text {
      margin: 0;
    }
    .download-document-spinner {
      width: 20px;
      height: 20px;
      margin-right: 8px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DownloadDocumentComponent {
  readonly fileEntry = input.required<FileEntry>();

  private readonly downloads = inject(DocumentDownloadService);
  private readonly files = inject(FilesStore);
  private readonly logger = inject(LoggerService);
  readonly downloading = this.downloads.isDownloading;

  async download(): Promise<void> {
    const entry = this.fileEntry();
    const uses = this.files.files().filter((file) => !!entry.checksum && file.checksum === entry.checksum).length;
    try {
      if (await this.downloads.downloadFile(entry, uses) && entry.checksum) {
        // A running synchronisation keeps showing the old availability; this one changed now.
        this.files.showChangedAvailability(entry.checksum);
      }
    } catch (error) {
      this.logger.error(CONTEXT, 'Document download failed.', error);
    }
  }
}
