import { Routes } from '@angular/router';

import { DigitalOrderQxbPage } from './qxb/digital-order-qxb.page';

export const DigitalOrderQxbRoutes: Routes = [{ path: '', component: DigitalOrderQxbPage }];
