import { invokeHost } from '../host-bridge';
import type { UrlOpenerService } from './url-opener.service';

export class DesktopUrlOpenerService implements UrlOpenerService {
  async openUrl(url: string): Promise<void> {
    await invokeHost('plugin:opener|open_url', { url });
  }
}
