// Stand-in: drive mode (QXB digital order) replaces this table with its pages.
import { Routes } from '@angular/router';

import { NotImplementedPage } from '../core/stubs/not-implemented.page';

export const DigitalOrderQxbRoutes: Routes = [{ path: '', component: NotImplementedPage }];
