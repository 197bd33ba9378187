import { DestroyRef, Injectable, inject } from '@angular/core';

import { DialogService } from '../dialogs/dialog.service';
import { currentWindowLabel, invokeHost, listenHost } from '../host-bridge';

/**
 * Asks before the window closes. While the page listens for close requests the host leaves
 * the window open and the page decides; a confirmed close destroys the window, which sends
 * no further request.
 */
@Injectable({ providedIn: 'root' })
export class CloseAppService {
  private readonly dialogs = inject(DialogService);
  readonly canCloseApp = true;
  private closing = false;
  private confirming = false;

  constructor() {
    let stop: (() => void) | undefined;
    let destroyed = false;
    inject(DestroyRef).onDestroy(() => {
      destroyed = true;
      stop?.();
    });
    listenHost('host://close-requested', () => this.onCloseRequested()).then(
      (unlisten) => (destroyed ? unlisten() : (stop = unlisten)),
      // Without the listener the host closes the window at once, as it would without a client.
      () => undefined,
    );
  }

  async closeApp(): Promise<void> {
    const confirmed = await this.dialogs.confirmAlertWithTitle('closeApp.confirmTitle', 'closeApp.confirmMessage', 'closeApp.confirmButton');
    if (!confirmed) return;
    this.closing = true;
    try {
      await invokeHost('plugin:window|destroy', { label: currentWindowLabel() });
    } catch (error) {
      this.closing = false;
      throw error;
    }
  }

  private onCloseRequested(): void {
    if (this.closing || this.confirming) return;
    this.confirming = true;
    this.closeApp()
      .catch(() => undefined)
      .finally(() => (this.confirming = false));
  }
}
