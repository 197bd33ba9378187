import { Injectable, inject } from '@angular/core';
import { ModalController } from '../../core/ionic/ionic';
import * as z from 'zod/mini';

import { LoggerService } from '../../core/logging/logger.service';
import { UrlOpenerService } from '../../core/platform/url-opener.service';
import { externalVideoRedirectUrl } from '../../core/sync-http/sync-server-url';
import { UserStore } from '../../core/user/user.store';
import { RailwayAuthStore } from '../backend/railway-auth.store';
import { RailwayHttpService } from '../backend/railway-http.service';
import { type ExternalVideoMetaData, externalVideoMetaDataSchema } from '../backend/railway-models';
import { parseResult } from '../backend/railway-reply';

export type VideoId = number | string;

const CONTEXT = 'ExternalVideoService';

/**
 * Route videos open in the system browser through the server's redirect. The address carries
 * the live session id: it goes to the opener only, never to a log, a toast or storage.
 */
@Injectable({ providedIn: 'root' })
export class ExternalVideoService {
  private readonly logger = inject(LoggerService);
  private readonly users = inject(UserStore);
  private readonly auth = inject(RailwayAuthStore);
  private readonly http = inject(RailwayHttpService);
  private readonly opener = inject(UrlOpenerService);
  private readonly modals = inject(ModalController);

  /** One video opens at once; for several the user picks one from their descriptions. */
  async openVideo(videoIds: readonly VideoId[]): Promise<void> {
    if (videoIds.length === 0) {
      this.logger.error(CONTEXT, 'No video IDs provided. Cannot open external video.');
      return;
    }
    if (videoIds.length === 1) {
      await this.openVideoDirect(videoIds[0]!);
      return;
    }
    let metaData: ExternalVideoMetaData[];
    try {
      metaData = parseResult(z.array(externalVideoMetaDataSchema), await this.http.doPostRequest('externalvideo/getVideoMetaData', [['videoIds', [...videoIds]]]));
    } catch (error) {
      this.logger.warn(CONTEXT, 'Could not load the video descriptions.', error instanceof Error ? error.message : String(error));
      return;
    }
    await this.openVideoDialogue(metaData);
  }

  async openVideoDialogue(externalVideoMetaData: readonly ExternalVideoMetaData[]): Promise<void> {
    // Loaded with the first picker: the modal is rarely needed.
    const { ExternalVideoModalComponent } = await import('./external-video-modal.component');
    const modal = await this.modals.create({
      id: 'external-video-modal',
      component: ExternalVideoModalComponent,
      componentProps: { externalVideoMetaData },
    });
    await modal.present();
    const { data } = await modal.onWillDismiss<VideoId>();
    if (data === undefined || data === null) {
      this.logger.debug(CONTEXT, 'Modal was closed without selecting a video.');
      return;
    }
    await this.openVideoDirect(data);
  }

  async openVideoDirect(videoId: VideoId): Promise<void> {
    const user = this.users.currentUser();
    if (!user) {
      this.logger.error(CONTEXT, 'No user is currently logged in. Cannot open external video.');
      return;
    }
    const sessionId = this.auth.sessionId();
    if (!sessionId) {
      this.logger.error(CONTEXT, 'Session ID is missing. Cannot open external video.');
      return;
    }
    const server = user.syncDevice?.serverUrl;
    if (!server) {
      this.logger.error(CONTEXT, 'Server url is missing. Cannot open external video.');
      return;
    }
    // Encoded: an id from the backend must not add parameters of its own.
    const address = `${externalVideoRedirectUrl(server)}?videoId=${encodeURIComponent(String(videoId))}&secret=${encodeURIComponent(sessionId)}`;
    this.logger.debug(CONTEXT, 'Opening external video', { videoId });
    try {
      await this.opener.openUrl(address);
    } catch {
      // The error repeats the address.
      this.logger.error(CONTEXT, 'Could not open external video.');
    }
  }
}
