import { addDays, isValid, parseISO, startOfSecond, subDays } from 'date-fns';

import type { User } from '../../core/user/user';
import type { UserProfile } from '../../core/user/user-profile';
import type { RemoteIdentity } from '../identity.model';

/** Days before the deletion from which the profile choice warns. */
export const DELETION_WARNING_DAYS = 14;

function readDate(value: unknown): Date | undefined {
  const date = value instanceof Date ? value : typeof value === 'string' ? parseISO(value) : undefined;
  return date && isValid(date) ? date : undefined;
}

/** The later of the last login and the last synchronisation (to the second); none when neither can be read. */
export function lastActivity(user: User): Date | undefined {
  const login = readDate(user.lastLoginAt);
  const sync = readDate(user.syncDevice?.lastSyncTime);
  const synced = sync && startOfSecond(sync);
  if (login && synced) return login > synced ? login : synced;
  return login ?? synced;
}

/** The user's scopes: its own customer, then each of its customer profiles, without repetitions. */
export function userScopes(user: User): UserProfile[] {
  const customers = [user.customerId, ...(user.customerProfiles ?? []).map((profile) => profile.customerId)];
  const seen = new Set<string>();
  const scopes: UserProfile[] = [];
  for (const customerId of customers) {
    if (customerId === undefined || customerId === null || seen.has(String(customerId))) continue;
    seen.add(String(customerId));
    scopes.push({ userId: user.id, customerId });
  }
  return scopes;
}

/** The smallest positive limit among the stored identities; none when no scope has one. */
export function inactivityLimit(identities: readonly (RemoteIdentity | undefined)[]): number | undefined {
  const limits = identities
    .map((identity) => identity?.options?.daysUntilUserIsConsideredInactive)
    .filter((days): days is number => typeof days === 'number' && Number.isFinite(days) && days > 0);
  return limits.length ? Math.min(...limits) : undefined;
}

/** Local calendar days at the same time of day. */
export function deletionDate(activity: Date | undefined, limitDays: number | undefined): Date | undefined {
  return activity && limitDays !== undefined ? addDays(activity, limitDays) : undefined;
}

export function showDeletionWarning(deletion: Date | undefined, now: Date): boolean {
  return deletion !== undefined && now >= subDays(deletion, DELETION_WARNING_DAYS);
}
