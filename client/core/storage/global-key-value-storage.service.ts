import { Injectable, inject } from '@angular/core';
import { Storage } from '@ionic/storage-angular';

/**
 * The client's key-value store as it is: device-wide keys. Values are kept by structured clone,
 * so records, lists and dates read back as they were stored.
 */
@Injectable({ providedIn: 'root' })
export class GlobalKeyValueStorageService {
  private readonly storage = inject(Storage);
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

  async set(key: string, value: unknown): Promise<void> {
    await (await this.created).set(key, value);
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
