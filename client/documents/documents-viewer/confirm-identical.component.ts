import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';
import { IonButton, IonFooter, IonHeader, IonTitle, IonToolbar, ModalController } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { FileEntryPathComponent } from '../breadcrumb/file-entry-path.component';
import type { FileEntry } from '../catalogue/file-entry';
import { FilesStore } from '../catalogue/files.store';
import type { ConfirmationRequest } from '../confirmations/confirmation-request';

/** The only dismissal that counts as consent. */
export const CONFIRM_IDENTICAL = 'confirm';

/** Offers the open requests identical to one just confirmed. */
@Component({
  selector: 'client-pages-documents-confirm-identical',
  imports: [FileEntryPathComponent, IonButton, IonFooter, IonHeader, IonTitle, IonToolbar, TranslocoPipe],
  template: `
    <ion-header>
      <ion-toolbar>
        <ion-title>{{ 'documentViewer.identicalConfirmationsTitle' | transloco }}</ion-title>
      </ion-toolbar>
    </ion-header>
    <div class="confirm-identical-body">
      <p>{{ 'documentViewer.identicalConfirmationsQuestion' | transloco }}</p>
      <ul class="confirm-identical-list">
        @for (file of files(); track file.uuid) {
          <li><tamorlink-ui-components-file-entry-path [fileEntry]="file" /></li>
        }
      </ul>
    </div>
    <ion-footer>
      <div class="modal-buttons">
        <ion-button class="confirm-identical-cancel" fill="outline" (click)="cancel()">{{ 'genericButtons.cancel' | transloco }}</ion-button>
        <ion-button class="confirm-identical-confirm" (click)="confirm()">{{ 'documentViewer.confirmIdentical' | transloco }}</ion-button>
      </div>
    </ion-footer>
  `,
  host: { id: 'confirm-identical-modal-content' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ConfirmIdenticalComponent {
  readonly identicalRequests = input.required<readonly ConfirmationRequest[]>();

  private readonly filesStore = inject(FilesStore);
  private readonly modals = inject(ModalController);

  readonly files = computed<FileEntry[]>(() =>
    this.identicalRequests()
      .map((request) => this.filesStore.filesMap().get(request.uuid))
      .filter((file): file is FileEntry => !!file),
  );

  cancel(): Promise<boolean> {
    return this.modals.dismiss(null, 'cancel');
  }

  confirm(): Promise<boolean> {
    return this.modals.dismiss(CONFIRM_IDENTICAL);
  }
}
