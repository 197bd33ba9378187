// Stand-in: railway knowledge replaces this table with its pages.
import { Routes } from '@angular/router';

import { NotImplementedPage } from '../core/stubs/not-implemented.page';

export const RailwayKnowledgeRoutes: Routes = [{ path: '', component: NotImplementedPage }];
