import { Injectable, inject } from '@angular/core';
import { ModalController } from '../../core/ionic/ionic';

import type { FileEntry } from '../catalogue/file-entry';
import type { BreadcrumbItem } from '../lists/file-list-entry';
import { FileInfoModalComponent } from './file-info-modal.component';

@Injectable({ providedIn: 'root' })
export class FileInfoModalService {
  private readonly modals = inject(ModalController);

  /** Resolves once the modal is shown. */
  async openFileInModal(fileEntry: FileEntry, breadcrumbItems: readonly BreadcrumbItem[]): Promise<void> {
    const modal = await this.modals.create({ component: FileInfoModalComponent, componentProps: { fileEntry, breadcrumbItems } });
    await modal.present();
  }
}
