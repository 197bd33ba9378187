import { Injectable } from '@angular/core';

import type { User } from '../../core/user/user';

/**
 * The deletions of known users' data under way, by user id: "New profile" is offered while the
 * clean-up runs, and a login of such a user waits for the deletion's end.
 */
@Injectable({ providedIn: 'root' })
export class UserDeletions {
  private readonly running = new Map<User['id'], Promise<void>>();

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
}
