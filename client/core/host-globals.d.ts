// Globals that the desktop host's page scripts define before any client script runs.

export interface HostInvokeOptions {
  headers?: HeadersInit;
}

export interface HostInternals {
  /** Calls a host command; rejects with the host's failure value (a string for every command here). */
  invoke<T = unknown>(command: string, args?: object, options?: HostInvokeOptions): Promise<T>;
  /** Registers a page function the host may call; returns its id. */
  transformCallback<T = unknown>(callback?: (response: T) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  /** URL under which the webview loads a file of the data folder. */
  convertFileSrc(filePath: string, protocol?: string): string;
  readonly metadata: {
    readonly currentWindow: { readonly label: string };
    readonly currentWebview: { readonly label: string };
  };
  readonly plugins: {
    readonly path: { readonly sep: string; readonly delimiter: string };
  };
}

export interface HostEventPluginInternals {
  unregisterListener(event: string, eventId: number): void;
}

declare global {
  /** The desktop host's marker. */
  var isDesktopHost: boolean | undefined;
  var __HOST_INTERNALS__: HostInternals | undefined;
  var __HOST_EVENT_PLUGIN_INTERNALS__: HostEventPluginInternals | undefined;
}
