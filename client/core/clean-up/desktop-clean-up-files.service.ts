import { inject } from '@angular/core';

import { APP_DATA_DIRECTORY, invokeHost } from '../host-bridge';
import { GlobalKeyValueStorageService } from '../storage/global-key-value-storage.service';
import type { CleanUpFilesService } from './clean-up-files.service';

interface DirEntry {
  readonly name: string;
  readonly isDirectory: boolean;
  readonly isSymlink: boolean;
}

const inAppData = { baseDir: APP_DATA_DIRECTORY };

export class DesktopCleanUpFilesService implements CleanUpFilesService {
  private readonly storage = inject(GlobalKeyValueStorageService);

  async deleteAllFiles(): Promise<void> {
    if (!(await invokeHost<boolean>('plugin:fs|exists', { path: '', options: inAppData }))) {
      return;
    }
    const entries = await invokeHost<DirEntry[]>('plugin:fs|read_dir', { path: '', options: inAppData });
    // One after another, stopping at the first failure: the caller reports what is left.
    for (const entry of entries) {
      const recursive = entry.isDirectory && !entry.isSymlink;
      await invokeHost('plugin:fs|remove', { path: entry.name, options: { ...inAppData, recursive } });
    }
  }

  async removeAllStorageKeys(keep: readonly string[] = []): Promise<void> {
    const keys = ((await this.storage.keys()) ?? []).filter((key) => !keep.includes(key));
    await Promise.all(keys.map((key) => this.storage.remove(key)));
  }
}
