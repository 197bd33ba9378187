/** True when the page runs inside the desktop host. */
export function isDesktopHost(): boolean {
  return globalThis.isDesktopHost === true;
}

/**
 * Calls a host command. Resolves with the command's result and rejects with the host's
 * failure value unchanged (for host commands a plain message string).
 */
export async function invokeHost<T>(command: string, args: object = {}): Promise<T> {
  const host = globalThis.__HOST_INTERNALS__;
  if (!host) {
    throw new Error(`No desktop host to run ${command}`);
  }
  return host.invoke<T>(command, args);
}

/** The host's base-folder code for the application data folder. */
export const APP_DATA_DIRECTORY = 14;
