import type { EnvironmentProviders, Provider } from '@angular/core';
import { provideIonicAngular } from '../../core/ionic/ionic';

import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { FileBreadcrumbService } from '../breadcrumb/file-breadcrumb.service';
import { ConfirmationRequestHelper } from '../confirmations/confirmation-request.helper';
import { SiteIconService } from './site-icon.service';

/** What a list entry needs around it in tests: no confirmations, no path, the given site icons. */
export function fileListItemProviders(iconOf: SiteIconService['iconOf'] = async () => undefined): (Provider | EnvironmentProviders)[] {
  return [
    provideIonicAngular({ mode: 'md', animated: false }),
    provideTextsAsKeys(),
    { provide: ConfirmationRequestHelper, useValue: { needsConfirmation: () => false } },
    { provide: FileBreadcrumbService, useValue: { getCompletePath: () => '' } },
    { provide: SiteIconService, useValue: { iconOf } },
  ];
}
