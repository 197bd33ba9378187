// Addresses on the sync server. The host is the `serverUrl` of the device registration: a bare
// host name as typed, without scheme or path.

export function syncServerUrl(serverHost: string, controller: string, action: string): string {
  return `https://${serverHost}/capsules/syncmanager/backend/${controller}/${action}`;
}

/** The login challenge lies outside the backend base. */
export function loginDataUrl(serverHost: string): string {
  return `https://${serverHost}/backend/user/getLoginData`;
}

/** A link that is opened outside the client. */
export function externalVideoRedirectUrl(serverHost: string): string {
  return `https://${serverHost}/capsules/syncmanager/external-video-redirect`;
}

/**
 * Asks the webview to open its connection to the sync server now (a preconnect hint), once per
 * server. The page's own calls go through the host; only the almanac manifests come through the
 * webview, and its first connection to a server takes about a tenth of a second.
 */
export function preconnectToSyncServer(document: Document, serverHost: string): void {
  let origin: string;
  try {
    origin = new URL(`https://${serverHost}/`).origin;
  } catch {
    return;
  }
  const known = [...document.head.querySelectorAll<HTMLLinkElement>('link[rel="preconnect"]')].some((link) => link.href === `${origin}/`);
  if (known) return;
  const link = document.createElement('link');
  link.rel = 'preconnect';
  link.href = origin;
  // The manifests are fetched without credentials, so that is the connection to open.
  link.crossOrigin = 'anonymous';
  document.head.appendChild(link);
}
