import { Routes } from '@angular/router';

import { DriveAdvisoryPage } from './advisory/page/drive-advisory.page';

export const DriveAdvisoryRoutes: Routes = [{ path: '', component: DriveAdvisoryPage }];
