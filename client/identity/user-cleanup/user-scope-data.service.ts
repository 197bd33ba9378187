import { Injectable, inject } from '@angular/core';

import { LoggerService } from '../../core/logging/logger.service';
import { ScopedKeyValueStorageService } from '../../core/storage/scoped-key-value-storage.service';
import { UserStorageKeys } from '../../core/storage/storage-keys';
import type { UserProfile } from '../../core/user/user-profile';
import type { RemoteIdentity } from '../identity.model';
import { readStoredIdentity } from '../stored-identity';

/** What the clean-up of inactive users reads and removes of one user scope. */
@Injectable({ providedIn: 'root' })
export class UserScopeDataService {
  private readonly storage = inject(ScopedKeyValueStorageService);
  private readonly logger = inject(LoggerService);

  /** The server identity stored for the scope, or nothing (also when it cannot be read). */
  async getRemoteIdentity(scope: UserProfile): Promise<RemoteIdentity | undefined> {
    const value = await this.storage.get<unknown>(UserStorageKeys.remoteIdentity, scope);
    return readStoredIdentity(value, (text) => this.logger.warn('UserScopeDataService', text));
  }

  /** Removes every key of the scope; a failure stops there and leaves the rest. */
  clear(scope: UserProfile): Promise<void> {
    return this.storage.clear(scope);
  }
}
