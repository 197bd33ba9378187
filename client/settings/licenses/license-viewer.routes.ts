import { Routes } from '@angular/router';

import { LICENSE_REPORT_DATA } from './license-report.generated';
import { LICENSE_REPORT } from './license-viewer.service';
import { LicensesOverviewPage } from './licenses-overview.page';

// The only importer of the generated report, so that it stays out of the first bundle.
export const LicenseViewerRoutes: Routes = [
  { path: '', component: LicensesOverviewPage, providers: [{ provide: LICENSE_REPORT, useValue: LICENSE_REPORT_DATA }] },
];
