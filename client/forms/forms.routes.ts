// Stand-in: the forms subsystem replaces this table with its pages.
import { Routes } from '@angular/router';

import { NotImplementedPage } from '../core/stubs/not-implemented.page';

export const FormsRoutes: Routes = [{ path: '', component: NotImplementedPage }];
