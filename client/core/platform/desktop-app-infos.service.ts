import { inject, signal } from '@angular/core';

import { invokeHost } from '../host-bridge';
import type { AppInfos, AppInfosService } from './app-infos.service';
import { appEnvironment } from './app-environment';

export class DesktopAppInfosService implements AppInfosService {
  private readonly environment = inject(appEnvironment);
  private readonly info = signal<AppInfos | undefined>(undefined);

  readonly appInfo = this.info.asReadonly();

  constructor() {
    this.getAppInfos().then(
      (info) => this.info.set(info),
      () => undefined,
    );
  }

  async getAppInfos(): Promise<AppInfos> {
    const [name, id, version] = await Promise.all([
      invokeHost<string>('plugin:app|name'),
      invokeHost<string>('plugin:app|identifier'),
      invokeHost<string>('plugin:app|version'),
    ]);
    const build = version === this.environment.version ? String(this.environment.buildNumber) : undefined;
    return { name, id, version, build };
  }
}
