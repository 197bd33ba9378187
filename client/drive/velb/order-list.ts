import * as z from 'zod/mini';

import { decodeBase64Utf8 } from '../../sync/decode-base64-utf8';
import { DIGITAL_ORDER_VELB_USER_ROLES, type DigitalOrderVelbUserRole } from '../drive-records';

export type DigitalOrderStatus = 'New' | 'Acknowledged' | 'AcknowledgementReset' | 'Completed';

export interface DigitalOrder {
  readonly id: string;
  readonly contentHtml: string;
  readonly status: DigitalOrderStatus;
  readonly isRevoked: boolean;
}

export interface DigitalOrderList {
  readonly trainNumber: string;
  readonly operationDate: string;
  readonly userRole: DigitalOrderVelbUserRole;
  readonly id?: string;
  readonly version: string;
  readonly usedStyling: string;
  readonly digitalOrders: readonly DigitalOrder[];
}

const orderSchema = z.object({
  content: z.object({ asHtml: z.string() }),
  id: z.string(),
  isRevoked: z.boolean(),
  isAcknowledgementReset: z.boolean(),
  isAcknowledged: z.boolean(),
  isCompleted: z.boolean(),
});

const orderListSchema = z.object({
  trainNumber: z.string(),
  operationDate: z.string(),
  userRole: z.enum(DIGITAL_ORDER_VELB_USER_ROLES),
  id: z.optional(z.string()),
  digitalOrders: z.array(orderSchema),
  usedStyling: z.string(),
  version: z.string(),
});

type OrderEntry = z.infer<typeof orderSchema>;

/** First match wins: a reset acknowledgement asks for a new one, whatever else is set. */
export function orderStatus(entry: Pick<OrderEntry, 'isAcknowledgementReset' | 'isAcknowledged' | 'isCompleted'>): DigitalOrderStatus {
  if (entry.isAcknowledgementReset) return 'AcknowledgementReset';
  if (entry.isAcknowledged && entry.isCompleted) return 'Completed';
  if (entry.isAcknowledged) return 'Acknowledged';
  return 'New';
}

/** Nothing for nothing; else the decoded list, or an error with the validation message. */
export function decodeOrderList(result: unknown): DigitalOrderList | undefined {
  if (result === undefined || result === null) return undefined;
  const parsed = orderListSchema.safeParse(result);
  if (!parsed.success) throw new Error(`Invalid digital order list: ${z.prettifyError(parsed.error)}`);
  const list = parsed.data;
  return {
    trainNumber: list.trainNumber,
    operationDate: list.operationDate,
    userRole: list.userRole,
    ...(list.id === undefined ? {} : { id: list.id }),
    version: list.version,
    usedStyling: decodeBase64Utf8(list.usedStyling) ?? '',
    digitalOrders: list.digitalOrders.map((entry) => ({
      id: entry.id,
      contentHtml: decodeBase64Utf8(entry.content.asHtml) ?? '',
      status: orderStatus(entry),
      isRevoked: entry.isRevoked,
    })),
  };
}
