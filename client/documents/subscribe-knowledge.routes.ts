// Stand-in: the documents subsystem (knowledge subscriptions) replaces this table with its pages.
import { Routes } from '@angular/router';

import { NotImplementedPage } from '../core/stubs/not-implemented.page';

export const SubscribeKnowledgeRoutes: Routes = [{ path: '', component: NotImplementedPage }];
