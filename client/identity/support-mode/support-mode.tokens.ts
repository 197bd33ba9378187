import { InjectionToken, inject } from '@angular/core';
import type { ManagerOptions, Socket, SocketOptions } from 'socket.io-client';

import { appEnvironment } from '../../core/platform/app-environment';

/** The support server's base address from the environment record, without a trailing "/". */
export const SUPPORT_SERVER_URL = new InjectionToken<string>('SUPPORT_SERVER_URL', {
  providedIn: 'root',
  factory: () => inject(appEnvironment).supportServerUrl.trim().replace(/\/+$/, ''),
});

/** The client token of the support socket channel; configuration, never logged. */
export const SUPPORT_CLIENT_TOKEN = new InjectionToken<string>('SUPPORT_CLIENT_TOKEN', {
  providedIn: 'root',
  factory: () => inject(appEnvironment).supportClientToken,
});

/** The part of a socket.io socket the support channel uses; tests provide a fake. */
export type SupportSocket = Pick<Socket, 'on' | 'once' | 'off' | 'close' | 'connected'> & {
  readonly io: Pick<Socket['io'], 'on'>;
};

export type SupportSocketFactory = (
  url: string,
  options: Partial<ManagerOptions & SocketOptions>,
) => SupportSocket | Promise<SupportSocket>;

/** socket.io loads with the first socket: most starts never open one. */
export const SUPPORT_SOCKET_FACTORY = new InjectionToken<SupportSocketFactory>('SUPPORT_SOCKET_FACTORY', {
  providedIn: 'root',
  factory: () => async (url, options) => (await import('socket.io-client')).io(url, options),
});
