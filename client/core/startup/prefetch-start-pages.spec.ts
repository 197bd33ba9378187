import { signal } from '@angular/core';
import { Routes } from '@angular/router';
import { describe, expect, it, vi } from 'vitest';
import { of } from 'rxjs';

import { routes } from '../app.routes';
import type { User } from '../user/user';
import type { UserProfile } from '../user/user-profile';
import { START_PAGE_PATHS, loggedInStartPath, prefetchStartPages } from './prefetch-start-pages';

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

  const synced = { id: 7, syncDevice: { lastSyncTime: new Date(0) } } as unknown as User;
  const unsynced = { id: 7, syncDevice: {} } as unknown as User;
  const profile: UserProfile = { userId: 7, customerId: 3 };
  it.each<[string, string, string | undefined, User | null, UserProfile | null]>([
    ['nobody logged in', '/', undefined, null, null],
    ['a profile still unknown', '/', undefined, synced, null],
    ['a synchronised user', '/', 'home', synced, profile],
    ['a synchronised user', '/documents/folder?x=1', 'documents', synced, profile],
    ['a synchronised user', '/login/user', 'home', synced, profile],
    ['a user before the first synchronisation', '/', 'initial-sync', unsynced, profile],
  ])('for %s at %s the start goes to %s', (_, url, expected, user, userProfile) => {
    expect(loggedInStartPath({ currentUser: signal(user), userProfile: signal(userProfile) }, url)).toBe(expected);
  });
});
