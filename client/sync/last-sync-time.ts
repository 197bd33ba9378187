import type { User } from '../core/user/user';

/** The user's last synchronisation in milliseconds; absent before the first one or when unreadable. */
export function lastSyncTimeOf(user: User | null | undefined): number | undefined {
  const value: unknown = user?.syncDevice?.lastSyncTime;
  const time = value instanceof Date ? value.getTime() : typeof value === 'string' ? Date.parse(value) : NaN;
  return Number.isFinite(time) ? time : undefined;
}
