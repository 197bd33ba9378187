import { bootstrapApplication } from '@angular/platform-browser';

import { appConfig } from '../app.config';
import { registerClientLocales } from './locale-data';
import { StartupComponent } from './startup.component';

/** Mounts the client on `client-root`. A failed bootstrap can only be reported to the console. */
export function bootstrapClient(): Promise<void> {
  registerClientLocales();
  return bootstrapApplication(StartupComponent, appConfig).then(
    () => undefined,
    (error: unknown) => console.error(error),
  );
}
