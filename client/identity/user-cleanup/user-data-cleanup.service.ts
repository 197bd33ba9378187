import { Injectable, inject } from '@angular/core';

import { DateService } from '../../core/clock/date.service';
import { LoggerService } from '../../core/logging/logger.service';
import type { User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import { DocumentStorageService } from '../../documents/storage/document-storage.service';
import { deletionDate, inactivityLimit, lastActivity, showDeletionWarning, userScopes } from './inactive-user';
import { UserDeletions } from './user-deletions';
import { UserScopeDataService } from './user-scope-data.service';

const CONTEXT = 'UserDataCleanupService';

/** One remaining known user and when its data will be deleted. */
export interface UserProfileEntry {
  readonly user: User;
  /** Absent when no limit applies. */
  readonly deletionDate?: Date;
  readonly showDeletionWarning: boolean;
}

/** The user is signed in, or a login holds them: what is left stays for a later clean-up. */
export class DeletionStoppedError extends Error {
  constructor(userId: User['id']) {
    super(`Stopped deleting the data of user ${userId}: the user is signing in`);
    this.name = 'DeletionStoppedError';
  }
}

/** Removes the local data of known users who stayed away longer than their server allows. */
@Injectable({ providedIn: 'root' })
export class UserDataCleanupService {
  private readonly users = inject(UserStore);
  private readonly clock = inject(DateService);
  private readonly scopes = inject(UserScopeDataService);
  private readonly documents = inject(DocumentStorageService);
  private readonly logger = inject(LoggerService);
  private readonly deletions = inject(UserDeletions);

  /** Deletes the users that are due and lists the others with their deletion dates. */
  async cleanupInactiveUsers(): Promise<UserProfileEntry[]> {
    const now = this.clock.currentDate();
    const entries: UserProfileEntry[] = [];
    for (const known of [...(this.users.knownUsers()?.values() ?? [])]) {
      let user = known;
      let deletion: Date | undefined;
      let deleting = false;
      try {
        if (user.dataCleanupPending) {
          deleting = true;
          await this.deleteUser(user);
          continue;
        }
        if (!lastActivity(user)) {
          user = { ...user, lastLoginAt: now.toISOString() };
          await this.users.updateKnownUser(user);
        }
        const identities = await Promise.all(userScopes(user).map((scope) => this.scopes.getRemoteIdentity(scope)));
        deletion = deletionDate(lastActivity(user), inactivityLimit(identities));
        if (deletion && now >= deletion) {
          deleting = true;
          await this.deleteUser(user);
          continue;
        }
      } catch (error) {
        if (error instanceof DeletionStoppedError) this.logger.info(CONTEXT, error.message);
        else this.logger.error(CONTEXT, `Could not clean up inactive user ${user.id}`, error);
        if (deleting) continue;
      }
      entries.push({ user, deletionDate: deletion, showDeletionWarning: showDeletionWarning(deletion, now) });
    }
    return entries;
  }

  /**
   * Deletes one known user's files, ownership rows and keys; never the current user. A login of
   * the user waits for it, and it stops before its next step once a login holds the user.
   */
  deleteUser(user: User): Promise<void> {
    if (this.users.currentUser()?.id === user.id) return Promise.reject(new Error('The current user cannot be deleted.'));
    return this.deletions.track(user.id, this.deleteData(user));
  }

  private async deleteData(user: User): Promise<void> {
    const step = async (work: () => Promise<void>) => {
      if (this.users.currentUser()?.id === user.id || this.deletions.claimed(user.id)) throw new DeletionStoppedError(user.id);
      await work();
    };
    // From here on every later run finishes the deletion, whatever the dates say.
    if (!user.dataCleanupPending) await step(() => this.users.updateKnownUser({ ...user, dataCleanupPending: true }));
    const scopes = userScopes(user);
    for (const scope of scopes) await step(() => this.documents.removeFilesForUser(scope));
    for (const scope of scopes) await step(() => this.scopes.clear(scope));
    await step(() => this.users.removeKnownUser(user.id));
  }
}
