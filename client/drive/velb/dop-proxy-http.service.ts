import { Injectable } from '@angular/core';

import { createPlatformVariant } from '../../core/platform/create-platform-variant';
import type { VelbAccessData } from '../drive-records';
import { DesktopDOPProxyHttpService } from './desktop-dop-proxy-http.service';
import type { DopResult } from './dop-result';

/**
 * The VLB order platform: JSON requests with the headers it needs. Every outcome is a
 * `DopResult`, nothing throws; one diagnostics record per request, never with the credential.
 */
@Injectable({
  providedIn: 'root',
  useFactory: createPlatformVariant<DOPProxyHttpService>({ desktop: () => new DesktopDOPProxyHttpService() }),
})
export abstract class DOPProxyHttpService {
  /** Later requests carry this entry's credential; nothing removes it. */
  abstract setAuthentication(access: VelbAccessData | null | undefined): void;

  /** GET with "If-None-Match" (the version, else "0"); aborting abandons the host's request. */
  abstract doGetRequest(url: string, version?: string, signal?: AbortSignal): Promise<DopResult>;

  /** POST with the record as JSON, or without a body. */
  abstract doPostRequest(url: string, body?: Readonly<Record<string, unknown>>): Promise<DopResult>;
}
