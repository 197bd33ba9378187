import type { SyncDevice, User } from '../user/user';
import type { SecretBoxService } from './secret-box.service';

const SECRET_FIELDS = ['syncSecret', 'registrationPassword'] as const;

/** The registration as it is stored: its secrets protected. */
export async function protectSyncDevice<T extends SyncDevice | null | undefined>(box: SecretBoxService, device: T): Promise<T> {
  if (!device) return device;
  const stored: Record<string, unknown> = { ...device };
  for (const field of SECRET_FIELDS) {
    if (typeof device[field] === 'string') stored[field] = await box.protect(device[field]);
  }
  return stored as T;
}

/** The registration as read back; secrets stored in clear by earlier versions read as they are. */
export async function revealSyncDevice<T extends SyncDevice | null | undefined>(box: SecretBoxService, device: T): Promise<T> {
  if (!device) return device;
  const clear: Record<string, unknown> = { ...device };
  for (const field of SECRET_FIELDS) {
    if (field in device) clear[field] = await box.reveal((device as Record<string, unknown>)[field]);
  }
  return clear as T;
}

export async function protectUser<T extends User | null | undefined>(box: SecretBoxService, user: T): Promise<T> {
  return user?.syncDevice ? ({ ...user, syncDevice: await protectSyncDevice(box, user.syncDevice) } as T) : user;
}

export async function revealUser<T extends User | null | undefined>(box: SecretBoxService, user: T): Promise<T> {
  return user?.syncDevice ? ({ ...user, syncDevice: await revealSyncDevice(box, user.syncDevice) } as T) : user;
}
