import { Injectable, inject } from '@angular/core';
import { Storage } from '@ionic/storage-angular';

import { StorageWriteBlock } from './storage-write-block';

/**
 * The client's key-value store as it is: device-wide keys. Values are kept by structured clone,
 * so records, lists and dates read back as they were stored.
 */
@Injectable({ providedIn: 'root' })
export class GlobalKeyValueStorageService {
  private readonly storage = inject(Storage);
  private readonly writeBlock = inject(StorageWriteBlock);
  private readonly created: Promise<Storage> = this.storage.create();

  /** Settles once the storage exists; rejects, as every operation then does, when it cannot be created. */
  readonly ready: Promise<void> = this.created.then(() => undefined);

  constructor() {
    // Callers see the failure through their own operation; this keeps it from counting as unhandled.
    this.ready.catch(() => undefined);
  }

  /** The stored value; a missing key and a stored null both read as no value. */
  async get<T>(key: string): Promise<T | undefined> {
    const value: unknown = await (await this.created).get(key);
    return (value ?? undefined) as T | undefined;
  }

  /** Fails while a wipe runs: see `StorageWriteBlock`. */
  async set(key: string, value: unknown): Promise<void> {
    this.writeBlock.checkKey(key);
    const storage = await this.created;
    // Checked again: the wipe may have begun while the storage was being opened.
    this.writeBlock.checkKey(key);
    await storage.set(key, value);
  }

  async remove(key: string): Promise<void> {
    await (await this.created).remove(key);
  }

  async clear(): Promise<void> {
    await (await this.created).clear();
  }

  async keys(): Promise<string[] | undefined> {
    const keys: string[] | null | undefined = await (await this.created).keys();
    return keys ?? undefined;
  }
}
