// Stand-in: the documents subsystem (documents page and viewer) replaces this table with its pages.
import { Routes } from '@angular/router';

import { NotImplementedPage } from '../core/stubs/not-implemented.page';

export const DocumentsRoutes: Routes = [
  { path: '', component: NotImplementedPage },
  { path: ':pageUid', component: NotImplementedPage },
  { path: ':pageUid/:fileUuid', component: NotImplementedPage },
];
