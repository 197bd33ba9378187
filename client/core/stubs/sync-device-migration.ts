// Stand-in: replaced when identity, session and support land. No registration needs upgrading yet.
import { Injectable } from '@angular/core';

@Injectable({ providedIn: 'root' })
export class SyncDeviceMigration {
  async migrateSyncDevices(): Promise<void> {}
}
