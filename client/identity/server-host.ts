// A typed server address becomes part of every sync-server URL: only a bare host name may
// get there, so that no input can move a request to another scheme, port, path or account.
const LABEL = /^(?!-)[a-z0-9-]{1,63}(?<!-)$/i;

export const INVALID_SERVER_ADDRESS = 'The server address must be a host name only.';

export function isPlainHostName(value: string): boolean {
  if (value.length === 0 || value.length > 253) return false;
  return value.split('.').every((label) => LABEL.test(label));
}

/** The host name itself; fails for anything else. */
export function requirePlainHostName(value: string | null | undefined): string {
  if (typeof value !== 'string' || !isPlainHostName(value)) throw new Error(INVALID_SERVER_ADDRESS);
  return value;
}
