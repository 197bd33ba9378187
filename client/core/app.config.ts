import { HTTP_INTERCEPTORS, provideHttpClient, withInterceptorsFromDi } from '@angular/common/http';
import {
  ApplicationConfig,
  EnvironmentProviders,
  ErrorHandler,
  Provider,
  provideZonelessChangeDetection,
} from '@angular/core';
import {
  RouteReuseStrategy,
  TitleStrategy,
  provideRouter,
  withComponentInputBinding,
  withDisabledInitialNavigation,
  withPreloading,
} from '@angular/router';
import { IonicRouteStrategy, provideIonicAngular } from './ionic/ionic';

import { routes } from './app.routes';
import { LoggingInterceptor } from './diagnostics/logging.interceptor';
import { provideTexts } from './i18n/texts.providers';
import { appEnvironment, environment } from './platform/app-environment';
import { appName } from './platform/app-name.token';
import { appPlatformFactory, appPlatformToken } from './platform/app-platform.token';
import { AfterFirstPagePreloading } from './startup/after-first-page-preloading';
import { AppErrorHandler } from './startup/app-error-handler';
import { provideStartPagePrefetch } from './startup/prefetch-start-pages';
import { provideTextPreload } from './startup/preload-texts.initializer';
import { provideKeyValueStorage } from './storage/key-value-storage.providers';
import { RouteTitleStrategy } from './frame/route-title.strategy';
import { provideSupportMode } from '../identity/support-mode/support-mode.providers';
import { provideDocumentTestSeam } from '../documents/test-seam/document-test-seam';
import { provideSearchTestSeam } from '../documents/test-seam/search-test-seam';
import { provideRideTestSeam } from '../geolocation/test-seam/ride-test-seam';
import { provideTrackRideTestSeam } from '../geolocation/test-seam/track-ride-test-seam';

/**
 * Routing waits for the start-up: the first navigation is started with the long-running services.
 * The other pages' chunks load once the first page is drawn.
 */
export function provideClientRouter(): EnvironmentProviders {
  return provideRouter(
    routes,
    withDisabledInitialNavigation(),
    withPreloading(AfterFirstPagePreloading),
    withComponentInputBinding(),
  );
}

// The order matters: initialisers among these run in this order before the root component exists.
export const appProviders: (Provider | EnvironmentProviders)[] = [
  provideZonelessChangeDetection(),
  // No global error listeners: the remote-log library forwards uncaught errors itself.
  { provide: ErrorHandler, useClass: AppErrorHandler },
  { provide: RouteReuseStrategy, useClass: IonicRouteStrategy },
  provideIonicAngular({ mode: 'md', animated: false, useSetInputAPI: true }),
  provideClientRouter(),
  provideKeyValueStorage(),
  provideHttpClient(withInterceptorsFromDi()),
  { provide: HTTP_INTERCEPTORS, useClass: LoggingInterceptor, multi: true },
  ...provideTexts(),
  { provide: TitleStrategy, useClass: RouteTitleStrategy },
  { provide: appEnvironment, useValue: environment },
  { provide: appPlatformToken, useFactory: appPlatformFactory },
  provideSupportMode(),
  provideTextPreload(),
  provideStartPagePrefetch(),
  { provide: appName, useValue: 'link5' },
  provideDocumentTestSeam(),
  provideSearchTestSeam(),
  provideRideTestSeam(),
  provideTrackRideTestSeam(),
];

export const appConfig: ApplicationConfig = { providers: appProviders };
