// Stand-in: drive mode (VLB digital order) replaces this table with its pages.
import { Routes } from '@angular/router';

import { NotImplementedPage } from '../core/stubs/not-implemented.page';

export const DigitalOrderVelbRoutes: Routes = [{ path: '', component: NotImplementedPage }];
