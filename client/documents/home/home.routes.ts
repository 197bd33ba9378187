// Stand-in: the documents subsystem (home page) replaces this table with its pages.
import { Routes } from '@angular/router';

import { NotImplementedPage } from '../../core/stubs/not-implemented.page';

export const HomeRoutes: Routes = [{ path: '', component: NotImplementedPage }];
