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

/**
 * A page function the host may call while a command of the page runs (progress of a transfer).
 * Drop it once the command has settled: later calls of the host then go nowhere.
 */
export function hostCallback<T>(callback: (value: T) => void): { readonly id: number; drop(): void } {
  const host = globalThis.__HOST_INTERNALS__;
  if (!host) {
    throw new Error('No desktop host to call back');
  }
  const id = host.transformCallback<T>(callback);
  return { id, drop: () => host.unregisterCallback(id) };
}

/** The host's base-folder code for the application data folder. */
export const APP_DATA_DIRECTORY = 14;

export interface HostEvent<T = unknown> {
  readonly event: string;
  readonly id: number;
  readonly payload: T;
}

/** The label of the page's own window. */
export function currentWindowLabel(): string {
  return globalThis.__HOST_INTERNALS__?.metadata.currentWindow.label ?? 'main';
}

/** Listens for a host event sent to any target; resolves with the function that stops it. */
export async function listenHost<T>(event: string, handler: (event: HostEvent<T>) => void): Promise<() => void> {
  const host = globalThis.__HOST_INTERNALS__;
  if (!host) {
    throw new Error(`No desktop host to listen for ${event}`);
  }
  const callback = host.transformCallback<HostEvent<T>>(handler);
  let eventId: number;
  try {
    eventId = await host.invoke<number>('plugin:event|listen', { event, target: { kind: 'Any' }, handler: callback });
  } catch (error) {
    host.unregisterCallback(callback);
    throw error;
  }
  return () => {
    globalThis.__HOST_EVENT_PLUGIN_INTERNALS__?.unregisterListener(event, eventId);
    void host.invoke('plugin:event|unlisten', { event, eventId }).catch(() => undefined);
  };
}
