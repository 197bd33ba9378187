import { Routes } from '@angular/router';

import { SyncReportsPage } from './reports/sync-reports.page';

export const SyncReportRoutes: Routes = [{ path: '', component: SyncReportsPage }];
