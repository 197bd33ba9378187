import type { DigitalOrderVelbUserRole } from '../drive-records';

/** What names one train's order list at the platform. */
export interface VelbListTarget {
  readonly baseUrl: string;
  readonly trainNumber: number;
  readonly operationDate: string;
  readonly role: DigitalOrderVelbUserRole;
}

// Values from the platform go into paths: encoded, so a version or id cannot change the path.
const segment = encodeURIComponent;

export const velbTrainUrl = (t: Omit<VelbListTarget, 'role'>) =>
  `${t.baseUrl.replace(/\/+$/, '')}/v1/trains/${segment(String(t.trainNumber))}/operation-dates/${segment(t.operationDate)}`;

export const velbListUrl = (t: VelbListTarget) => `${velbTrainUrl(t)}/digital-order-lists/${segment(t.role)}`;

export const velbTakeLeadUrl = (t: Omit<VelbListTarget, 'role'>) => `${velbTrainUrl(t)}/take-lead`;
export const velbResignLeadUrl = (t: Omit<VelbListTarget, 'role'>) => `${velbTrainUrl(t)}/resign-lead`;
export const velbCurrentListUrl = (t: VelbListTarget) => `${velbListUrl(t)}/current`;
export const velbConfirmReceptionUrl = (t: VelbListTarget, version: string) => `${velbListUrl(t)}/${segment(version)}/confirm-reception`;

export type VelbOrderAction = 'acknowledge' | 'mark-completed' | 'mark-uncompleted';

export const velbOrderActionUrl = (t: VelbListTarget, version: string, orderId: string, action: VelbOrderAction) =>
  `${velbListUrl(t)}/${segment(version)}/digital-orders/${segment(orderId)}/${action}`;
