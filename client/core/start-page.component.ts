import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TranslocoPipe } from '@jsverse/transloco';

import { invokeHost, isDesktopHost } from './host-bridge';

// Stand-in for the pages that later land behind the frame: it names the product and the host
// and says, in the active language, that the page is not there yet.
@Component({
  selector: 'client-start-page',
  imports: [TranslocoPipe],
  template: `
    <h1>Tamor|Link</h1>
    <h2 id="placeholder-title">{{ 'notImplementedPage.title' | transloco }}</h2>
    <p id="placeholder-message">{{ 'notImplementedPage.message' | transloco }}</p>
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
