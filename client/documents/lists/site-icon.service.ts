import { Injectable, inject } from '@angular/core';

import { appEnvironment } from '../../core/platform/app-environment';

/** The host name of a web-site address, or nothing when it is no valid URL. */
export function siteHost(url: string | undefined): string | undefined {
  const trimmed = url?.trim();
  if (!trimmed || !URL.canParse(trimmed)) return undefined;
  return new URL(trimmed).hostname || undefined;
}

/** Icons of web-site entries from the favicon service, through the webview's own network. */
@Injectable({ providedIn: 'root' })
export class SiteIconService {
  private readonly base = inject(appEnvironment).faviconServiceUrl.replace(/\/+$/, '');

  /**
   * The icon of the site, or nothing: without a service, for an invalid address, on a status
   * other than 2xx, a failure or a cancellation. Never retried.
   */
  async iconOf(url: string | undefined, cancel: AbortSignal): Promise<Blob | undefined> {
    const host = siteHost(url);
    if (!this.base || !host) return undefined;
    try {
      const response = await fetch(`${this.base}/s2/favicons?domain=${encodeURIComponent(host)}&sz=64`, { signal: cancel });
      return response.ok ? await response.blob() : undefined;
    } catch {
      return undefined;
    }
  }
}
