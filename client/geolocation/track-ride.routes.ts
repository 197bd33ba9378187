// Stand-in: geolocation and ride tracking replaces this table with its pages.
import { Routes } from '@angular/router';

import { NotImplementedPage } from '../core/stubs/not-implemented.page';

export const TrackRideRoutes: Routes = [{ path: '', component: NotImplementedPage }];
