import { SerialChain } from '../store/serial-chain';
import { type UserProfile, sameUserProfile } from './user-profile';

/** Where a write finds a profile's records: in memory, or as stored for that profile. */
export interface RecordsBase<T> {
  readonly memory: () => T;
  readonly stored: () => Promise<T>;
}

/**
 * Whose records a per-user store holds in memory, and the one order of its loads and writes. A
 * write for a profile starts from memory only while memory holds that profile's records, loaded
 * in full; otherwise from what is stored for the profile, as memory then holds another user's
 * records, or not all of this one's yet. Loads wait for the writes before them, so none reads a
 * list that a write is about to replace.
 */
export class ProfileRecords {
  private readonly chain = new SerialChain();
  /** The profile whose records memory holds as stored; none while a load is due. */
  private held: UserProfile | null = null;

  constructor(private readonly currentProfile: () => UserProfile | null) {}

  /**
   * Loads `profile`'s records after the work queued before; `load` resolves true once it has put
   * them in memory. Until then every write starts from what is stored. The store shows its
   * loading state before it calls this, as the load may wait for its turn.
   */
  load(profile: UserProfile | null, load: () => Promise<boolean>): Promise<void> {
    this.held = null;
    return this.chain.run(async () => {
      if ((await load()) && profile && this.isCurrent(profile)) this.held = profile;
    });
  }

  /** `profile`'s records, after the work queued before: from memory when it holds them, else as stored. */
  read<T>(profile: UserProfile, base: RecordsBase<T>): Promise<T> {
    return this.chain.run(async () => (this.holds(profile) ? base.memory() : base.stored()));
  }

  /**
   * Changes `profile`'s records after the work queued before: `change` gets the records to start
   * from and stores the result, which `show` puts in memory while memory holds that profile's
   * records and the profile is current.
   */
  update<T, R>(profile: UserProfile, base: RecordsBase<T>, change: (records: T) => Promise<R>, show: (result: R) => void): Promise<R> {
    return this.chain.run(async () => {
      const records = this.holds(profile) ? base.memory() : await base.stored();
      const result = await change(records);
      if (this.holds(profile) && this.isCurrent(profile)) show(result);
      // Memory is no longer as stored: the next write for the profile reads what is.
      else if (this.holds(profile)) this.held = null;
      return result;
    });
  }

  /** Stores without a base, in the same order; `show` as for `update`. */
  write<R>(profile: UserProfile, store: () => Promise<R>, show: (result: R) => void): Promise<R> {
    return this.update(profile, { memory: () => undefined, stored: async () => undefined }, store, show);
  }

  /** Whether memory holds the current profile's records, loaded in full. */
  holdsCurrent(): boolean {
    return this.held !== null && this.isCurrent(this.held);
  }

  isCurrent(profile: UserProfile | null): boolean {
    return sameUserProfile(this.currentProfile(), profile);
  }

  private holds(profile: UserProfile): boolean {
    return this.held !== null && sameUserProfile(this.held, profile);
  }
}
