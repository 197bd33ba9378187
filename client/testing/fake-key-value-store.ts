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

  constructor(initial: Record<string, unknown> = {}) {
    for (const [key, value] of Object.entries(initial)) this.entries.set(key, structuredClone(value));
  }

  async create(): Promise<this> {
    if (this.createError !== undefined) throw this.createError;
    return this;
  }

  async get(key: string): Promise<unknown> {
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

/** Puts the fake in place of the client's key-value store. */
export function provideFakeKeyValueStore(store = new FakeKeyValueStore()): Provider {
  return { provide: Storage, useValue: store };
}
