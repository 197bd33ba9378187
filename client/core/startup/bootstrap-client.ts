import { bootstrapApplication } from '@angular/platform-browser';

import { appConfig } from '../app.config';
import { registerClientLocales } from './locale-data';
import { markStartup } from './startup-marks';
import { StartupComponent } from './startup.component';

/** Mounts the client on `client-root`. A failed bootstrap can only be reported to the console. */
export function bootstrapClient(): Promise<void> {
  markStartup('bootstrap');
  registerClientLocales();
  return bootstrapApplication(StartupComponent, appConfig).then(
    () => markStartup('bootstrapped'),
    (error: unknown) => console.error(error),
  );
}
