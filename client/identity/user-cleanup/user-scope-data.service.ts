import { Injectable, inject } from '@angular/core';

import { ScopedKeyValueStorageService } from '../../core/storage/scoped-key-value-storage.service';
import { UserStorageKeys } from '../../core/storage/storage-keys';
import type { UserProfile } from '../../core/user/user-profile';
import type { RemoteIdentity } from '../identity.model';

/** What the clean-up of inactive users reads and removes of one user scope. */
@Injectable({ providedIn: 'root' })
export class UserScopeDataService {
  private readonly storage = inject(ScopedKeyValueStorageService);

  /** The server identity stored for the scope, or nothing. */
  getRemoteIdentity(scope: UserProfile): Promise<RemoteIdentity | undefined> {
    return this.storage.get<RemoteIdentity>(UserStorageKeys.remoteIdentity, scope);
  }

  /** Removes every key of the scope; a failure stops there and leaves the rest. */
  clear(scope: UserProfile): Promise<void> {
    return this.storage.clear(scope);
  }
}
