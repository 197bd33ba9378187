import { Routes } from '@angular/router';

import { TrackRidePage } from './track-ride.page';

export const TrackRideRoutes: Routes = [{ path: '', component: TrackRidePage }];
