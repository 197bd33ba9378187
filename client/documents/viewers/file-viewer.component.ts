import { ChangeDetectionStrategy, Component, computed, inject, input, output } from '@angular/core';
import { IonButton, IonIcon } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { FileEntryBreadcrumbComponent } from '../breadcrumb/file-entry-breadcrumb.component';
import type { FileViewerId } from '../../ui-components/file-viewer-id';
import { FilesStore } from '../catalogue/files.store';
import type { ConfirmationRequest } from '../confirmations/confirmation-request';
import { ConfirmationsStore } from '../confirmations/confirmations.store';
import { ConfirmationButtonComponent } from './confirmation-button.component';
import { DownloadDocumentComponent } from './download-document.component';
import { HtmlViewerComponent } from './html-viewer.component';
import { ImageViewerComponent } from './image-viewer.component';
import { NutrientPdfViewerComponent } from './nutrient-pdf-viewer.component';
import { ShareService } from './share.service';
import { TextViewerComponent } from './text-viewer.component';
import { OFFICE_FILE_TYPES, type ViewerSelection, ViewerType, viewerTypeOf } from './viewer-selection';
import { WebsiteViewerComponent } from './website-viewer.component';

/** Whether the selection can be shown: a web site always, a file once it is on the device for this user. */
export function isAvailableSelection(selection: ViewerSelection, filesMap: ReadonlyMap<string, { readonly isAvailable?: boolean }>): boolean {
  const entry = selection.fileStorageEntry;
  return entry.fileType === 'website' || filesMap.get(entry.uuid)?.isAvailable === true;
}

/** Types with a share button of the file viewer's own; the PDF viewer has it in its toolbar. */
const SHARE_BUTTON_TYPES = new Set([ViewerType.IMAGE, ViewerType.TEXT, ViewerType.HTML]);

/** One viewer area: picks the viewer by type, offers the download, sharing and the confirmation. */
@Component({
  selector: 'tamorlink-ui-components-file-viewer',
  imports: [
    ConfirmationButtonComponent,
    DownloadDocumentComponent,
    FileEntryBreadcrumbComponent,
    HtmlViewerComponent,
    ImageViewerComponent,
    IonButton,
    IonIcon,
    NutrientPdfViewerComponent,
    TextViewerComponent,
    TranslocoPipe,
    WebsiteViewerComponent,
  ],
  templateUrl: './file-viewer.component.html',
  styleUrl: './file-viewer.component.scss',
  host: { '(click)': 'activated.emit(viewerId())' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FileViewerComponent {
  readonly selectedFileEntry = input.required<ViewerSelection | undefined>();
  readonly viewerId = input.required<FileViewerId>();
  readonly identifier = input.required<string>();
  readonly showToolbar = input(true);
  readonly hasBreadcrumb = input(true);
  readonly activated = output<FileViewerId>();
  readonly confirmRequest = output<ConfirmationRequest>();
  readonly pageIndexChanged = output<number>();

  private readonly files = inject(FilesStore);
  private readonly confirmations = inject(ConfirmationsStore);
  private readonly share = inject(ShareService);

  protected readonly ViewerType = ViewerType;
  readonly viewerType = computed(() => viewerTypeOf(this.selectedFileEntry()));
  readonly available = computed(() => {
    const selection = this.selectedFileEntry();
    return !!selection && isAvailableSelection(selection, this.files.filesMap());
  });
  readonly confirmationRequest = computed<ConfirmationRequest | undefined>(() => {
    const uuid = this.selectedFileEntry()?.fileStorageEntry.uuid;
    if (!uuid || !this.files.filesMap().has(uuid)) return undefined;
    return this.confirmations.confirmationsByFileUuid().get(uuid);
  });
  readonly canShare = this.share.canShare;
  readonly showShareButton = computed(() => this.canShare() && SHARE_BUTTON_TYPES.has(this.viewerType()));
  /** Office files are listed for the PDF viewer but cannot be rendered here; they open elsewhere. */
  readonly isOffice = computed(() => OFFICE_FILE_TYPES.includes(this.selectedFileEntry()?.fileStorageEntry.fileType ?? ''));

  shareFile(event: Event): void {
    event.stopPropagation();
    const selection = this.selectedFileEntry();
    if (selection) void this.share.shareFile(selection.fileStorageEntry);
  }

  onConfirm(): void {
    const request = this.confirmationRequest();
    if (request) this.confirmRequest.emit(request);
  }
}
