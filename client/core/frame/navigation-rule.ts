import type { User } from '../user/user';
import type { UserProfile } from '../user/user-profile';

export type NavigationState = 'waiting' | 'login' | 'initial-sync' | 'ready';

export interface NavigationInputs {
  readonly loading: boolean;
  readonly currentUser: User | null | undefined;
  readonly userProfile: UserProfile | null;
}

/** Which kind of page the user may see now; the first rule that applies wins. */
export function navigationStateOf({ loading, currentUser, userProfile }: NavigationInputs): NavigationState {
  if (loading) return 'waiting';
  if (!currentUser) return 'login';
  if (!userProfile) return 'waiting';
  return currentUser.syncDevice?.lastSyncTime != null ? 'ready' : 'initial-sync';
}

/** The path of an address without query, fragment and surrounding slashes; "home" for the root. */
function pagePath(url: string): string {
  const path = url.split(/[?#]/, 1)[0].replace(/^\/+|\/+$/g, '');
  return path === '' ? 'home' : path;
}

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

/**
 * Where the frame goes from the current address in a state, as router segments; null stays put.
 * Segments are decoded because the router encodes them again.
 */
export function navigationTarget(state: NavigationState, url: string): string[] | null {
  if (state === 'waiting') return null;
  let target = pagePath(url);
  if (state === 'login') target = 'login';
  else if (state === 'initial-sync') target = 'initial-sync';
  else if (target.startsWith('login') || target === 'initial-sync') target = 'home';
  return target.split('/').filter((segment) => segment !== '').map(decodeSegment);
}

/**
 * The side menu belongs to the ordinary pages: not while the state is undecided, and not while
 * the login or the first synchronisation is still on screen, even for a moment. A first
 * synchronisation continued in the background leaves the user on the ordinary pages.
 */
export function showsSideMenu(state: NavigationState, url: string): boolean {
  const path = pagePath(url);
  return (state === 'ready' || state === 'initial-sync') && !path.startsWith('login') && path !== 'initial-sync';
}
