import { Routes } from '@angular/router';
import { describe, expect, it, vi } from 'vitest';
import { of } from 'rxjs';

import { routes } from '../app.routes';
import { START_PAGE_PATHS, prefetchStartPages } from './prefetch-start-pages';

class Page {}

describe('prefetching the start pages', () => {
  it('loads the login chunks with their lazy children, nothing else, and survives a failed load', async () => {
    const loaded: string[] = [];
    const mark = <T>(name: string, value: T) => () => {
      loaded.push(name);
      return Promise.resolve(value);
    };
    const table: Routes = [
      { path: '', pathMatch: 'full', redirectTo: 'home' },
      {
        path: 'login',
        // The router also takes an observable of the routes.
        loadChildren: () => {
          loaded.push('login');
          return of([{ path: '', component: Page, children: [{ path: 'user', loadComponent: mark('login/user', Page) }] }]);
        },
      },
      { path: 'home', loadChildren: mark('home', [{ path: '', loadComponent: mark('home/page', Page) }]) },
      { path: 'forms', loadChildren: mark('forms', []) },
      { path: 'documents', loadComponent: mark('documents', Page) },
    ];
    const failing: Routes = [{ path: 'login', loadChildren: () => Promise.reject(new Error('chunk missing')) }];
    prefetchStartPages(table);
    prefetchStartPages(failing);
    await vi.waitFor(() => expect(loaded.sort()).toEqual(['login', 'login/user']));
    // A rejection left unhandled would fail the run.
    await new Promise((resolve) => setTimeout(resolve));
  });

  it('finds the start pages as lazy routes of the route table', () => {
    expect(START_PAGE_PATHS.map((path) => typeof routes.find((route) => route.path === path)?.loadChildren)).toEqual(['function']);
  });
});
