import { Routes } from '@angular/router';

import { StartPageComponent } from './start-page.component';

// The host answers every unknown path with the start page, so any client path must render.
export const routes: Routes = [{ path: '**', component: StartPageComponent }];
