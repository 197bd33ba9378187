import * as z from 'zod/mini';

/** The server's request that the user confirm having read a file. */
export interface ConfirmationRequest {
  readonly requestId: number;
  readonly uuid: string;
  readonly name: string;
  readonly path: string;
  readonly checksum: string;
  readonly confirmationQuestion: string;
  readonly buttonText: string;
  readonly signatureRequired: boolean;
  /** Local time with offset; absent while the request is open. */
  readonly confirmationTimestamp?: string;
  /** PNG data URL; absent without signature. */
  readonly signature?: string;
}

/** What is uploaded of a confirmed request. */
export interface ConfirmationUpload {
  readonly requestId: number;
  readonly confirmationTimestamp: string;
  readonly signature?: string;
}

export const INVALID_LIST = 'Invalid confirmation request list';

const requestId = z.int().check(z.gte(1), z.lte(Number.MAX_SAFE_INTEGER));
const confirmedSchema = z.looseObject({ requestId, confirmationTimestamp: z.string().check(z.minLength(1)) });
const openSchema = z.looseObject({
  requestId,
  uuid: z.string().check(z.minLength(1)),
  confirmationQuestion: z.string().check(z.minLength(1)),
  buttonText: z.string().check(z.minLength(1)),
  signatureRequired: z.boolean(),
});

/** The acceptable requests of a list read from storage or the server, and how many were dropped. */
export function validateConfirmationList(value: unknown): { readonly requests: ConfirmationRequest[]; readonly skipped: number } {
  if (!Array.isArray(value)) throw new Error(INVALID_LIST);
  const requests: ConfirmationRequest[] = [];
  for (const element of value) {
    const confirmed = confirmedSchema.safeParse(element);
    if (confirmed.success) {
      requests.push(confirmed.data as unknown as ConfirmationRequest);
      continue;
    }
    const open = openSchema.safeParse(element);
    if (open.success) {
      const { confirmationTimestamp: _dropped, ...request } = open.data;
      requests.push(request as unknown as ConfirmationRequest);
    }
  }
  return { requests, skipped: value.length - requests.length };
}

export const isConfirmed = (request: ConfirmationRequest): boolean => !!request.confirmationTimestamp;

/** The same document with the same question, possibly under another file. */
export function isIdentical(a: ConfirmationRequest, b: ConfirmationRequest): boolean {
  return (
    a.checksum === b.checksum &&
    a.confirmationQuestion === b.confirmationQuestion &&
    a.buttonText === b.buttonText &&
    a.signatureRequired === b.signatureRequired
  );
}

export function matchesExactly(a: ConfirmationRequest, b: ConfirmationRequest): boolean {
  return isIdentical(a, b) && a.requestId === b.requestId && a.uuid === b.uuid && a.name === b.name && a.path === b.path;
}

/** Non-blank, as a required signature must be. */
export const hasSignature = (signature: string | undefined): signature is string => !!signature?.trim();

/** The upload records of the confirmed requests, in list order. */
export function uploadRecords(requests: readonly ConfirmationRequest[]): ConfirmationUpload[] {
  return requests.filter(isConfirmed).map(({ requestId, confirmationTimestamp, signature }) => ({
    requestId,
    confirmationTimestamp: confirmationTimestamp as string,
    ...(signature === undefined ? {} : { signature }),
  }));
}

/**
 * Of several requests for one file an open one wins over a confirmed one, so none that still
 * wants confirming is hidden; among equals the later wins.
 */
export function confirmationsByFile(requests: readonly ConfirmationRequest[]): Map<string, ConfirmationRequest> {
  const byFile = new Map<string, ConfirmationRequest>();
  for (const request of requests) {
    if (!request.uuid) continue;
    const held = byFile.get(request.uuid);
    if (held && !isConfirmed(held) && isConfirmed(request)) continue;
    byFile.set(request.uuid, request);
  }
  return byFile;
}

const pad = (value: number) => String(value).padStart(2, '0');

/**
 * The date as local time with its offset, e.g. 2024-03-05T14:07:09+01:00, "Z" at offset zero.
 * `offsetMinutes` is east of UTC; it defaults to the device's offset at that moment.
 */
export function localTimestamp(date: Date, offsetMinutes = -date.getTimezoneOffset()): string {
  const local = new Date(date.getTime() + offsetMinutes * 60_000).toISOString().slice(0, 19);
  if (offsetMinutes === 0) return `${local}Z`;
  const abs = Math.abs(offsetMinutes);
  return `${local}${offsetMinutes > 0 ? '+' : '-'}${pad(Math.floor(abs / 60))}:${pad(abs % 60)}`;
}
