import { ORDER_LIST_POLL_INTERVAL_MS } from '../digital-order-velb.store';
import type { DigitalOrder } from '../order-list';

export const SPIN_PERIOD_MS = 1_000;
export const MANUAL_REFRESH_AGE_MS = ORDER_LIST_POLL_INTERVAL_MS + 1_000;

export interface LastUpdateText {
  readonly key: string;
  readonly params?: { readonly count: number };
}

const PREFIX = 'digitalOrderVelb.status.';

/** How old the list is, as the bar says it. */
export function lastUpdateText(lastFetch: Date | undefined, now: Date): LastUpdateText {
  if (!lastFetch) return { key: `${PREFIX}lastUpdatedNever` };
  const seconds = Math.floor((now.getTime() - lastFetch.getTime()) / 1000);
  if (seconds < 60) return { key: `${PREFIX}lastUpdatedJustNow` };
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return minutes === 1 ? { key: `${PREFIX}lastUpdatedOneMinuteAgo` } : { key: `${PREFIX}lastUpdatedMinutesAgo`, params: { count: minutes } };
  const hours = Math.floor(minutes / 60);
  return hours === 1 ? { key: `${PREFIX}lastUpdatedOneHourAgo` } : { key: `${PREFIX}lastUpdatedHoursAgo`, params: { count: hours } };
}

/** Orders still to be confirmed: a reset acknowledgement asks for a new one, and the view shows it open. */
export const pendingCount = (orders: readonly DigitalOrder[]) => orders.filter((order) => order.status === 'New' || order.status === 'AcknowledgementReset').length;

/** A refresh by hand only while no fetch runs and the poll has not just answered. */
export function canRefresh(loading: boolean, lastFetch: Date | undefined, now: Date): boolean {
  if (loading) return false;
  return !lastFetch || now.getTime() - lastFetch.getTime() >= MANUAL_REFRESH_AGE_MS;
}

/** How much longer the icon turns after a fetch that took `elapsed` ms: whole turns, at least one. */
export function remainingSpinMs(elapsed: number): number {
  const toWholeTurn = elapsed % SPIN_PERIOD_MS === 0 ? 0 : SPIN_PERIOD_MS - (elapsed % SPIN_PERIOD_MS);
  const toFirstTurn = elapsed < SPIN_PERIOD_MS ? SPIN_PERIOD_MS - elapsed : 0;
  return Math.max(toWholeTurn, toFirstTurn);
}
