import { describe, expect, it } from 'vitest';

import type { User } from '../user/user';
import { NavigationState, navigationStateOf, navigationTarget, showsSideMenu } from './navigation-rule';

const synced: User = { id: 7, syncDevice: { syncSecret: 's', lastSyncTime: new Date('2026-03-01T08:00:00Z') } };
const neverSynced: User = { id: 7, syncDevice: { syncSecret: 's' } };
const withoutDevice: User = { id: 7 };
const profile = { userId: 7, customerId: 3 };

describe('navigationStateOf', () => {
  it.each<[string, Parameters<typeof navigationStateOf>[0], NavigationState]>([
    ['loading wins over a ready user', { loading: true, currentUser: synced, userProfile: profile }, 'waiting'],
    ['loading wins over no user', { loading: true, currentUser: null, userProfile: null }, 'waiting'],
    ['no user', { loading: false, currentUser: null, userProfile: null }, 'login'],
    ['a user without a customer profile', { loading: false, currentUser: synced, userProfile: null }, 'waiting'],
    ['a user who has synchronised', { loading: false, currentUser: synced, userProfile: profile }, 'ready'],
    ['a user who never synchronised', { loading: false, currentUser: neverSynced, userProfile: profile }, 'initial-sync'],
    ['a user without a registration', { loading: false, currentUser: withoutDevice, userProfile: profile }, 'initial-sync'],
  ])('%s', (_, inputs, state) => {
    expect(navigationStateOf(inputs)).toBe(state);
  });
});

describe('navigationTarget', () => {
  it.each<[NavigationState, string, string[] | null]>([
    ['waiting', '/documents', null],
    ['login', '/documents/dailyla', ['login']],
    ['login', '/login/user', ['login']],
    ['initial-sync', '/home', ['initial-sync']],
    ['ready', '/', ['home']],
    ['ready', '', ['home']],
    ['ready', '/documents/dailyla', ['documents', 'dailyla']],
    ['ready', '/documents/dailyla/?page=2#top', ['documents', 'dailyla']],
    ['ready', '/login/user', ['home']],
    ['ready', '/login', ['home']],
    ['ready', '/initial-sync', ['home']],
    ['ready', '/initial-sync/later', ['initial-sync', 'later']],
    ['ready', '/settings/sync-reports', ['settings', 'sync-reports']],
    // The router encodes segments itself; a decoded segment keeps the address as it was.
    ['ready', '/documents/Daily%20La', ['documents', 'Daily La']],
    ['ready', '/documents/%E0%A4%A', ['documents', '%E0%A4%A']],
  ])('%s at "%s"', (state, url, target) => {
    expect(navigationTarget(state, url)).toEqual(target);
  });
});

describe('showsSideMenu', () => {
  it.each<[NavigationState, string, boolean]>([
    ['waiting', '/login/user', false],
    ['waiting', '/home', false],
    ['login', '/login/user', false],
    ['initial-sync', '/initial-sync', false],
    ['initial-sync', '/home', true],
    ['ready', '/login/user?email=a', false],
    ['ready', '/initial-sync', false],
    ['ready', '/home', true],
    ['ready', '/', true],
    ['ready', '/documents/dailyla', true],
  ])('%s at "%s": %s', (state, url, shown) => {
    expect(showsSideMenu(state, url)).toBe(shown);
  });
});
