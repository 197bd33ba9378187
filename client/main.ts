import { bootstrapApplication } from '@angular/platform-browser';

import { appConfig } from './core/app.config';
import { StartupComponent } from './core/startup.component';

bootstrapApplication(StartupComponent, appConfig).catch((error: unknown) => console.error(error));
