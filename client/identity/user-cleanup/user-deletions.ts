import { Injectable } from '@angular/core';

import type { User } from '../../core/user/user';

/**
 * The deletions of known users' data under way, by user id, and the users a login holds: "New
 * profile" is offered while the clean-up runs, a login of such a user waits for the deletion's
 * end, and a deletion stops at its next step while its user is held.
 */
@Injectable({ providedIn: 'root' })
export class UserDeletions {
  private readonly running = new Map<User['id'], Promise<void>>();
  private readonly claims = new Map<User['id'], number>();

  /** Holds the deletion while it runs. */
  track(userId: User['id'], deletion: Promise<void>): Promise<void> {
    this.running.set(userId, deletion);
    const done = () => {
      if (this.running.get(userId) === deletion) this.running.delete(userId);
    };
    deletion.then(done, done);
    return deletion;
  }

  /** Resolves once no deletion of the user's data is under way; never fails. */
  async ended(userId: User['id']): Promise<void> {
    await this.running.get(userId)?.catch(() => undefined);
  }

  /** Holds the user for a login until the returned function is called. */
  claim(userId: User['id']): () => void {
    this.claims.set(userId, (this.claims.get(userId) ?? 0) + 1);
    let released = false;
    return () => {
      if (released) return;
      released = true;
      const left = (this.claims.get(userId) ?? 1) - 1;
      if (left > 0) this.claims.set(userId, left);
      else this.claims.delete(userId);
    };
  }

  /** A login holds the user. */
  claimed(userId: User['id']): boolean {
    return this.claims.has(userId);
  }
}
