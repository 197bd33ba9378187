import { Injectable } from '@angular/core';

/** A write refused because the device is being wiped; the page reloads when the wipe ends. */
export class StorageWritesBlockedError extends Error {
  constructor(what: string) {
    super(`Nothing is stored while the device is wiped: ${what}`);
    this.name = 'StorageWritesBlockedError';
  }
}

/**
 * Closes this page's storage for writing, from the start of a wipe until the reload after it: a
 * write that lands between the wipe's listing and the reload would survive it. Deleting stays
 * open. Every wipe ends in a reload, also one that stopped part way.
 */
@Injectable({ providedIn: 'root' })
export class StorageWriteBlock {
  private blocked = false;

  /** For good: only a reload opens the storage again. */
  block(): void {
    this.blocked = true;
  }

  get isBlocked(): boolean {
    return this.blocked;
  }

  /** Fails while blocked, naming what was to be written. */
  check(what: string): void {
    if (this.blocked) throw new StorageWritesBlockedError(what);
  }

  /** `check` for a key of the key-value store. */
  checkKey(key: string): void {
    this.check(`key ${key}`);
  }
}
