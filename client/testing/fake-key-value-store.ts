// An in-memory stand-in for the webview's key-value store, for client tests. Values are kept by
// structured clone, as IndexedDB keeps them.
import { Provider } from '@angular/core';
import { Storage } from '@ionic/storage-angular';

export class FakeKeyValueStore {
  readonly entries = new Map<string, unknown>();
  /** Set to make `create()` fail, as a storage that cannot be opened does. */
  createError?: unknown;
  /** Keys whose `set` or `remove` fails with the given error. */
  readonly failingKeys = new Map<string, unknown>();
  /** Keys whose `get` fails with the given error. */
  readonly failingReads = new Map<string, unknown>();

  constructor(initial: Record<string, unknown> = {}) {
    for (const [key, value] of Object.entries(initial)) this.entries.set(key, structuredClone(value));
  }

  async create(): Promise<this> {
    if (this.createError !== undefined) throw this.createError;
    return this;
  }

  async get(key: string): Promise<unknown> {
    if (this.failingReads.has(key)) throw this.failingReads.get(key);
    return this.entries.has(key) ? structuredClone(this.entries.get(key)) : null;
  }

  async set(key: string, value: unknown): Promise<unknown> {
    this.check(key);
    this.entries.set(key, structuredClone(value));
    return value;
  }

  async remove(key: string): Promise<void> {
    this.check(key);
    this.entries.delete(key);
  }

  async clear(): Promise<void> {
    this.entries.clear();
  }

  async keys(): Promise<string[]> {
    return [...this.entries.keys()];
  }

  async length(): Promise<number> {
    return this.entries.size;
  }

  private check(key: string): void {
    if (this.failingKeys.has(key)) throw this.failingKeys.get(key);
  }
}

/** A secret as stored under a device key that is gone (its key database lost): it never decrypts. */
export const UNREADABLE_SECRET = { protectedSecret: { iv: new Uint8Array(12), data: new ArrayBuffer(32) } };

/** Puts the fake in place of the client's key-value store. */
export function provideFakeKeyValueStore(store = new FakeKeyValueStore()): Provider {
  return { provide: Storage, useValue: store };
}
