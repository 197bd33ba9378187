import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';

import type { User } from '../user/user';
import { SecretBoxService } from './secret-box.service';
import { protectUser, revealUser } from './sync-device-secrets';

const user: User = { id: 7, name: 'Ann', syncDevice: { syncSecret: 'sync-secret-4711', registrationPassword: 'reg-pass-0815', serverUrl: 'tamor-sync.test' } };

describe('secrets at rest', () => {
  it('keeps neither secret in clear and reads them back', async () => {
    const box = TestBed.inject(SecretBoxService);

    const stored = await protectUser(box, user);
    const text = JSON.stringify(stored, (_, value) => (value instanceof ArrayBuffer || value instanceof Uint8Array ? [...new Uint8Array(value)] : value));

    expect(text).not.toContain('sync-secret-4711');
    expect(text).not.toContain('reg-pass-0815');
    expect([stored.syncDevice?.serverUrl, await revealUser(box, structuredClone(stored))]).toEqual(['tamor-sync.test', user]);
  });

  it('reads records stored in clear as they are', async () => {
    await expect(revealUser(TestBed.inject(SecretBoxService), user)).resolves.toEqual(user);
  });

  it('uses the same device key after a reload', async () => {
    const stored = await protectUser(TestBed.inject(SecretBoxService), user);
    TestBed.resetTestingModule();

    await expect(revealUser(TestBed.inject(SecretBoxService), stored)).resolves.toEqual(user);
  });

  it('protects the same secret differently each time', async () => {
    const box = TestBed.inject(SecretBoxService);
    const [a, b] = [await box.protect('same'), await box.protect('same')];

    expect(new Uint8Array(a.protectedSecret.data)).not.toEqual(new Uint8Array(b.protectedSecret.data));
  });
});
