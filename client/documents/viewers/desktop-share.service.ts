import { inject, signal } from '@angular/core';

import { invokeHost } from '../../core/host-bridge';
import { LoggerService } from '../../core/logging/logger.service';
import type { FileEntry } from '../catalogue/file-entry';
import type { ShareService } from './share.service';

const CONTEXT = 'DesktopShareService';

/** Opening through the host's application chooser; asked once per client start whether it exists. */
export class DesktopShareService implements ShareService {
  private readonly logger = inject(LoggerService);
  private readonly available = signal(false);
  readonly canShare = this.available.asReadonly();
  private readonly check: Promise<boolean>;

  constructor() {
    this.check = invokeHost<boolean>('can_open_file_with').then(
      (answer) => {
        const can = answer === true;
        this.available.set(can);
        return can;
      },
      (error: unknown) => {
        this.logger.error(CONTEXT, 'Could not check whether the Open with dialog is available.', error);
        return false;
      },
    );
  }

  async shareFile(entry: FileEntry): Promise<boolean> {
    if (!entry.checksum) return false;
    if (!(await this.check)) return false;
    const args = { checksum: entry.checksum, fileName: entry.name, ...(entry.fileType ? { fileType: entry.fileType } : {}) };
    try {
      return (await invokeHost<boolean>('open_local_file_with', args)) === true;
    } catch (error) {
      this.logger.error(CONTEXT, 'Could not open the file.', error);
      return false;
    }
  }
}
