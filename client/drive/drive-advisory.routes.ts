// Stand-in: drive mode (driver advisory) replaces this table with its pages.
import { Routes } from '@angular/router';

import { NotImplementedPage } from '../core/stubs/not-implemented.page';

export const DriveAdvisoryRoutes: Routes = [{ path: '', component: NotImplementedPage }];
