import { type UserProfile, sameUserProfile } from './user-profile';

/**
 * The writes of work started for one profile (a synchronisation run): they go ahead only while
 * that profile is current, so nothing of one user lands in the records of the next.
 */
export class ProfileWrites {
  /** For the profile current now. */
  static ofCurrent(currentProfile: () => UserProfile | null, dropped: (what: string) => void): ProfileWrites {
    return new ProfileWrites(currentProfile(), currentProfile, dropped);
  }

  constructor(
    /** The profile the work was started for; none when nobody was signed in. */
    readonly profile: UserProfile | null,
    private readonly currentProfile: () => UserProfile | null,
    private readonly dropped: (what: string) => void,
  ) {}

  isCurrent(): boolean {
    return this.profile !== null && sameUserProfile(this.currentProfile(), this.profile);
  }

  /**
   * Whether the write named `what` may go ahead now; a dropped one is logged. Asked in the same
   * turn as the write starts, so no profile change falls between the answer and the write.
   */
  allows(what: string): boolean {
    if (this.isCurrent()) return true;
    this.dropped(what);
    return false;
  }
}
