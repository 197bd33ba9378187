import { Routes } from '@angular/router';

// The documents page stays while the user moves between document pages; each page uid and file
// uuid gets a selection page of its own (routes are reused only while their parameters hold).
export const DocumentsRoutes: Routes = [
  {
    path: '',
    loadComponent: () => import('./page/documents-page.component').then((m) => m.DocumentsPageComponent),
    children: [
      {
        path: ':pageUid/:fileUuid',
        loadComponent: () => import('./selection/documents-selection.page').then((m) => m.DocumentsSelectionPage),
      },
      {
        path: ':pageUid',
        loadComponent: () => import('./selection/documents-selection.page').then((m) => m.DocumentsSelectionPage),
      },
    ],
  },
];
