import type { DigitalOrderVelbUserRole } from '../drive-records';

// Values from the platform and the selection go into paths: encoded, so none can change the path.
const segment = encodeURIComponent;

/** `base`: the train on its operating date; take-lead and resign-lead lie below it. */
export const velbTrainUrl = (platformUrl: string, trainNumber: number, operationDate: string) =>
  `${platformUrl.replace(/\/+$/, '')}/v1/trains/${segment(String(trainNumber))}/operation-dates/${segment(operationDate)}`;

/** The role's order list; "current" lies below it. */
export const velbListUrl = (trainUrl: string, role: DigitalOrderVelbUserRole) => `${trainUrl}/digital-order-lists/${segment(role)}`;

/** One version of the list; confirm-reception and the order actions lie below it. */
export const velbVersionUrl = (listUrl: string, version: string) => `${listUrl}/${segment(version)}`;

export type VelbOrderAction = 'acknowledge' | 'mark-completed' | 'mark-uncompleted';

export const velbOrderActionUrl = (versionUrl: string, orderId: string, action: VelbOrderAction) => `${versionUrl}/digital-orders/${segment(orderId)}/${action}`;
