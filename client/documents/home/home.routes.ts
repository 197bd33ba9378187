import { Routes } from '@angular/router';

export const HomeRoutes: Routes = [{ path: '', loadComponent: () => import('./home-page.component').then((m) => m.HomePageComponent) }];
