import { Routes } from '@angular/router';

/**
 * Pages that exist only while WebDriver drives the program: fixtures for its end-to-end tests of
 * components that no finished page shows yet. An ordinary start has none of these routes.
 */
export function automationRoutes(driven = navigator.webdriver === true): Routes {
  if (!driven) return [];
  return [
    {
      path: 'automation/map',
      loadComponent: () => import('./map-fixture.page').then((m) => m.MapFixturePage),
    },
  ];
}
