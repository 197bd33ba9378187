import { Routes } from '@angular/router';

import { FormsPageComponent } from './page/forms-page.component';

/** The forms page; leaving it waits for its leave guard (busy, or unsaved changes the user keeps). */
export const FormsRoutes: Routes = [
  {
    path: '',
    component: FormsPageComponent,
    canDeactivate: [(page: FormsPageComponent) => page.canLeave()],
  },
];
