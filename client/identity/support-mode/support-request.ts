import * as z from 'zod/mini';

/** A support request as the support server sends it; members beyond these four are kept as they come. */
export const supportRequestSchema = z.looseObject({
  id: z.union([z.string().check(z.minLength(1)), z.number()]),
  status: z.enum(['pending', 'approved', 'rejected', 'ended']),
  endReason: z.nullish(z.enum(['portal', 'timeout', 'client'])),
  decidedAt: z.nullish(z.string()),
});

export type SupportRequest = z.infer<typeof supportRequestSchema>;

/** The reply of the active-request call: the device's current request or null. */
export const activeSupportRequestSchema = z.nullable(supportRequestSchema);

/** Whether the request still holds the device in support mode or waits for a decision. */
export function isOpen(request: SupportRequest | null | undefined): boolean {
  return request?.status === 'pending' || request?.status === 'approved';
}
