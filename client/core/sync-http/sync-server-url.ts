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
