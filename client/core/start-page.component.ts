import { ChangeDetectionStrategy, Component, signal } from '@angular/core';

import { invokeHost, isDesktopHost } from './host-bridge';

@Component({
  selector: 'client-start-page',
  template: `
    <h1>Tamor|Link</h1>
    @if (hostVersion(); as text) {
      <p id="host-version">{{ text }}</p>
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class StartPageComponent {
  /** The host's version, or the host's error text; empty outside the host. */
  readonly hostVersion = signal('');

  constructor() {
    if (!isDesktopHost()) {
      return;
    }
    invokeHost<string>('plugin:app|version').then(
      (version) => this.hostVersion.set(version),
      (error: unknown) => this.hostVersion.set(error instanceof Error ? error.message : String(error)),
    );
  }
}
