// Stand-in: synchronisation (synchronisation reports) replaces this table with its pages.
import { Routes } from '@angular/router';

import { NotImplementedPage } from '../core/stubs/not-implemented.page';

export const SyncReportRoutes: Routes = [{ path: '', component: NotImplementedPage }];
