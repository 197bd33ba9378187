import { Injectable } from '@angular/core';

const DATABASE = 'tamorlink-device-key';
const OBJECTS = 'keys';
const KEY_NAME = 'secrets';

/** A secret as it is kept at rest. */
export interface ProtectedSecret {
  readonly protectedSecret: { readonly iv: Uint8Array; readonly data: ArrayBuffer };
}

export function isProtectedSecret(value: unknown): value is ProtectedSecret {
  const inner = (value as ProtectedSecret | null)?.protectedSecret;
  // By tag, not by class: values read back from storage may come from another realm.
  return (
    typeof inner === 'object' &&
    inner !== null &&
    Object.prototype.toString.call(inner.iv) === '[object Uint8Array]' &&
    Object.prototype.toString.call(inner.data) === '[object ArrayBuffer]'
  );
}

function isCryptoKey(value: unknown): value is CryptoKey {
  return Object.prototype.toString.call(value) === '[object CryptoKey]';
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

/**
 * Protects secrets before they reach the key-value store: AES-GCM under one key per device.
 * The key cannot be exported from the webview and lives in its own database, apart from the
 * records it protects.
 */
@Injectable({ providedIn: 'root' })
export class SecretBoxService {
  private key?: Promise<CryptoKey>;

  async protect(secret: string): Promise<ProtectedSecret> {
    const iv = crypto.getRandomValues(new Uint8Array(12));
    const data = await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, await this.deviceKey(), new TextEncoder().encode(secret));
    return { protectedSecret: { iv, data } };
  }

  /** The secret in clear; a value stored before secrets were protected is returned as it is. */
  async reveal(value: unknown): Promise<string | undefined> {
    if (!isProtectedSecret(value)) return value as string | undefined;
    const { iv, data } = value.protectedSecret;
    const clear = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: iv as Uint8Array<ArrayBuffer> }, await this.deviceKey(), data);
    return new TextDecoder().decode(clear);
  }

  private deviceKey(): Promise<CryptoKey> {
    this.key ??= this.loadOrCreateKey();
    // A failed attempt is not kept: the next call tries again.
    this.key.catch(() => (this.key = undefined));
    return this.key;
  }

  private async loadOrCreateKey(): Promise<CryptoKey> {
    const open = indexedDB.open(DATABASE, 1);
    open.onupgradeneeded = () => open.result.createObjectStore(OBJECTS);
    const db = await request(open);
    try {
      const existing = await request(db.transaction(OBJECTS).objectStore(OBJECTS).get(KEY_NAME));
      if (isCryptoKey(existing)) return existing;
      const created = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
      const tx = db.transaction(OBJECTS, 'readwrite');
      // Another page of the same webview may have stored one meanwhile: the first one wins.
      const raced = await request(tx.objectStore(OBJECTS).get(KEY_NAME));
      if (isCryptoKey(raced)) return raced;
      await request(tx.objectStore(OBJECTS).put(created, KEY_NAME));
      return created;
    } finally {
      db.close();
    }
  }
}
