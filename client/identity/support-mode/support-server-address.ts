const CLIENT_TOKEN = /^[0-9a-fA-F]{32}$/;

/** Where the socket channel is: socket.io reads a URL's path as the namespace, so the base's path goes into the transport path. */
export interface SupportSocketAddress {
  /** The base address's origin followed by the namespace. */
  readonly url: string;
  readonly path: string;
}

/** The base address without a trailing "/", or nothing when it is no https URL. */
export function supportBaseUrl(configured: string): string | undefined {
  const base = configured.trim().replace(/\/+$/, '');
  try {
    const url = new URL(base);
    return url.protocol === 'https:' && url.search === '' && url.hash === '' ? base : undefined;
  } catch {
    return undefined;
  }
}

export function supportSocketAddress(base: string): SupportSocketAddress {
  const url = new URL(base);
  const basePath = url.pathname.replace(/\/+$/, '');
  return { url: `${url.origin}/support-requests/client`, path: `${basePath}/api/socket.io/client` };
}

/** Why support mode cannot be used with these settings, or nothing when it can. */
export function supportConfigurationProblem(serverUrl: string, clientToken: string): string | undefined {
  if (supportBaseUrl(serverUrl) === undefined) return 'no https address of the support server is configured';
  if (!CLIENT_TOKEN.test(clientToken)) return 'no client token of 32 hexadecimal digits is configured';
  return undefined;
}
