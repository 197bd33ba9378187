// Stand-in: replaced when the inactive-users clean-up lands. It lists the known users and deletes nothing.
import { Injectable, inject } from '@angular/core';

import type { User } from '../user/user';
import { UserStore } from '../user/user.store';

/** One remaining known user and when its data will be deleted. */
export interface UserProfileEntry {
  readonly user: User;
  /** Absent when no limit applies. */
  readonly deletionDate?: Date;
  readonly showDeletionWarning: boolean;
}

@Injectable({ providedIn: 'root' })
export class UserDataCleanupService {
  private readonly users = inject(UserStore);

  async cleanupInactiveUsers(): Promise<UserProfileEntry[]> {
    return [...(this.users.knownUsers()?.values() ?? [])].map((user) => ({ user, showDeletionWarning: false }));
  }

  async deleteUser(user: User): Promise<void> {
    if (this.users.currentUser()?.id === user.id) throw new Error('The current user cannot be deleted.');
  }
}
