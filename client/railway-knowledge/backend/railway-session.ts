import type { User } from '../../core/user/user';

export type RailwaySessionStatus = 'loading' | 'reloading' | 'resolved' | 'error';

/** The backend lies under the sync server's backend base; paths follow without a separator. */
export function railwayBaseUrl(user: User | null | undefined): string | null {
  const server = user?.syncDevice?.serverUrl;
  return server ? `https://${server}/capsules/syncmanager/backend/` : null;
}

export const NO_SERVER_ADDRESS = 'No railway-knowledge server address.';
