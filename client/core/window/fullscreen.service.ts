import { Injectable, computed, effect, inject, signal, untracked } from '@angular/core';

import { ConfigurationStore } from '../configuration/configuration.store';
import { currentWindowLabel, invokeHost } from '../host-bridge';
import { LoggerService } from '../logging/logger.service';

/**
 * Applies the user's full-screen choice to the window. Until the user has chosen, the window
 * keeps the state it opened with (full screen).
 */
@Injectable({ providedIn: 'root' })
export class FullscreenService {
  private readonly configuration = inject(ConfigurationStore);
  private readonly logger = inject(LoggerService);
  readonly canFullscreen = true;
  /** The window's state as the host last reported it; the switch shows this, not only the wish. */
  private readonly windowState = signal<boolean | undefined>(undefined);

  readonly isFullscreen = computed(() => this.windowState() ?? this.configuration.isFullscreen() ?? true);

  constructor() {
    void this.readBack();
    effect(() => {
      const wanted = this.configuration.isFullscreen();
      if (wanted === undefined) return;
      untracked(() => void this.apply(wanted));
    });
  }

  async setFullscreen(value: boolean): Promise<void> {
    await this.configuration.setFullScreen(value);
  }

  private async apply(value: boolean): Promise<void> {
    const label = currentWindowLabel();
    try {
      await invokeHost('plugin:window|set_fullscreen', { label, value });
    } catch (error) {
      this.logger.error('FullscreenService', 'Could not set full screen', error);
    }
    await this.readBack();
  }

  private async readBack(): Promise<void> {
    try {
      this.windowState.set(await invokeHost<boolean>('plugin:window|is_fullscreen', { label: currentWindowLabel() }));
    } catch {
      this.windowState.set(undefined);
    }
  }
}
