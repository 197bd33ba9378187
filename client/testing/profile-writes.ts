import { ProfileWrites } from '../core/user/profile-writes';
import type { UserProfile } from '../core/user/user-profile';

/** Writes for the profile current now, as a run started now makes them. */
export const writesOf = (users: { userProfile: () => UserProfile | null }) => ProfileWrites.ofCurrent(users.userProfile, () => undefined);
