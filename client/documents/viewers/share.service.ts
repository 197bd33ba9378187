import { Injectable, type Signal } from '@angular/core';

import { createPlatformVariant } from '../../core/platform/create-platform-variant';
import type { FileEntry } from '../catalogue/file-entry';
import { DesktopShareService } from './desktop-share.service';

/** Hands a stored document to another application of the user's choice. */
@Injectable({
  providedIn: 'root',
  useFactory: createPlatformVariant<ShareService>({ desktop: () => new DesktopShareService() }),
})
export abstract class ShareService {
  /** Whether "Open in external app" is offered; false until the host said it can. */
  abstract readonly canShare: Signal<boolean>;

  /**
   * True when the host handed the document over. False without a checksum, while opening is not
   * available, when the host declines (another opening runs) or fails; never rejects.
   */
  abstract shareFile(entry: FileEntry): Promise<boolean>;
}
