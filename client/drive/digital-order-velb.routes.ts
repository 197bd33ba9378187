import { Routes } from '@angular/router';

import { DigitalOrderVelbPage } from './velb/page/digital-order-velb.page';

export const DigitalOrderVelbRoutes: Routes = [{ path: '', component: DigitalOrderVelbPage }];
