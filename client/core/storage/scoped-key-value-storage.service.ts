import { Injectable, inject } from '@angular/core';

import type { UserProfile } from '../user/user-profile';
import { GlobalKeyValueStorageService } from './global-key-value-storage.service';
import { scopePrefix } from './scoped-key';

/**
 * Per-user keys. The caller always names the profile, so a write that started for one user
 * still lands under that user after another one has become current.
 */
@Injectable({ providedIn: 'root' })
export class ScopedKeyValueStorageService {
  private readonly global = inject(GlobalKeyValueStorageService);

  readonly ready = this.global.ready;

  get<T>(name: string, profile: UserProfile): Promise<T | undefined> {
    return this.global.get<T>(scopePrefix(profile) + name);
  }

  set(name: string, profile: UserProfile, value: unknown): Promise<void> {
    return this.global.set(scopePrefix(profile) + name, value);
  }

  remove(name: string, profile: UserProfile): Promise<void> {
    return this.global.remove(scopePrefix(profile) + name);
  }

  /** Every full key of the profile, prefix included. */
  async keys(profile: UserProfile): Promise<string[] | undefined> {
    const prefix = scopePrefix(profile);
    return (await this.global.keys())?.filter((key) => key.startsWith(prefix));
  }

  /** Removes the profile's keys one after the other; a failure stops there. */
  async clear(profile: UserProfile): Promise<void> {
    for (const key of (await this.keys(profile)) ?? []) {
      await this.global.remove(key);
    }
  }

  getScope(profile: UserProfile): string {
    return scopePrefix(profile);
  }
}
