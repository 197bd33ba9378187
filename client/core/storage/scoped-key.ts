import type { UserProfile } from '../user/user-profile';

/** "<userId>_<customerId>" followed by the suffix. */
export function scopedKey(profile: UserProfile, suffix: string): string {
  return `${profile.userId}_${profile.customerId}${suffix}`;
}

/** The prefix of every key of one user profile. */
export function scopePrefix(profile: UserProfile): string {
  return scopedKey(profile, '_');
}
