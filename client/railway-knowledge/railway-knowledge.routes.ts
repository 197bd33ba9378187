import type { CanDeactivateFn, Routes } from '@angular/router';

import { RailwayKnowledgePage } from './frame/railway-knowledge.page';

/** A page that may ask before it is left. */
export interface LeaveGuarded {
  canLeave?(): Promise<boolean>;
}

/** Leaving the add-route page waits for its answer (it asks while a route is unsaved). */
export const canLeaveAddRouteKnowledge: CanDeactivateFn<LeaveGuarded> = (page) => page?.canLeave?.() ?? true;

export const RailwayKnowledgeRoutes: Routes = [
  {
    path: '',
    component: RailwayKnowledgePage,
    children: [
      { path: '', pathMatch: 'full', redirectTo: 'route-knowledge' },
      { path: 'route-knowledge', loadComponent: () => import('./route-knowledge/route-knowledge.page').then((m) => m.RouteKnowledgePage) },
      {
        path: 'station-knowledge',
        loadComponent: () => import('./stations/station-knowledge.page').then((m) => m.StationKnowledgePage),
      },
      {
        path: 'loco-type-knowledge',
        loadComponent: () => import('./loco-types/loco-type-knowledge.page').then((m) => m.LocoTypeKnowledgePage),
      },
      {
        path: 'add-route-knowledge',
        loadComponent: () => import('./add-route/add-route-knowledge.page').then((m) => m.AddRouteKnowledgePage),
        canDeactivate: [canLeaveAddRouteKnowledge],
      },
      { path: 'tracked-rides', loadComponent: () => import('./tracked-rides/tracked-rides.page').then((m) => m.TrackedRidesPage) },
      {
        path: 'tracked-rides/:rideId',
        loadComponent: () => import('./tracked-rides/selected-ride.page').then((m) => m.SelectedRidePage),
      },
      {
        path: 'user-knowledge-map',
        loadComponent: () => import('./map/user-knowledge-map.page').then((m) => m.UserKnowledgeMapPage),
      },
    ],
  },
];
