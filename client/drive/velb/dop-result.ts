import type { VelbAccessData } from '../drive-records';

/** The outcome of one platform request; requests never throw. No `status` means no reply came. */
export type DopResult = { readonly success: true; readonly result: unknown } | { readonly success: false; readonly status?: number; readonly error?: string };

/** A JSON value, the raw text when it is no JSON, nothing for an empty or blank body. */
export function parseJsonOrText(text: string | null | undefined): unknown {
  if (text === null || text === undefined || text.trim() === '') return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return text;
  }
}

const codeOf = (value: unknown) =>
  typeof value === 'object' && value !== null && typeof (value as { code?: unknown }).code === 'string' ? (value as { code: string }).code : undefined;

/** The platform's error code of an error body (a record or its JSON text). */
export function extractDopErrorCode(body: unknown): string | undefined {
  if (typeof body !== 'string') return codeOf(body);
  try {
    return codeOf(JSON.parse(body));
  } catch {
    return undefined;
  }
}

export const DOP_ERROR_MESSAGE_KEYS: Readonly<Record<string, string>> = {
  '400:MissingOrInvalidParameter': 'digitalOrderVelb.messages.requestInvalid',
  '401:MissingOrInvalidAuthentication': 'digitalOrderVelb.messages.authInvalid',
  '404:NotFound': 'digitalOrderVelb.messages.resourceNotFound',
  '405:MethodNotAllowed': 'digitalOrderVelb.messages.methodNotAllowed',
  '500:NotFound': 'digitalOrderVelb.messages.referencedResourceNotFound',
  '500:Timeout': 'digitalOrderVelb.messages.connectionTimeout',
  '500:Unauthorized': 'digitalOrderVelb.messages.tokenInvalid',
  '500:UnknownError': 'digitalOrderVelb.messages.unknownInternalServerError',
  '500:RoleAlreadyInUse': 'digitalOrderVelb.messages.roleAlreadyTakenByClient',
  '500:VersionMismatch': 'digitalOrderVelb.messages.orderListVersionNotMatched',
  '500:NotAllowed': 'digitalOrderVelb.messages.actionNotAllowed',
};

const CONNECTION_ERROR = 'digitalOrderVelb.messages.connectionError';

/** The text key shown for a failed request. */
export function dopMessageKey(result: DopResult): string {
  if (result.success) return CONNECTION_ERROR;
  return DOP_ERROR_MESSAGE_KEYS[`${result.status}:${result.error}`] ?? CONNECTION_ERROR;
}

/** This device has lost the lead role. */
export const isNotAllowed = (result: DopResult) => !result.success && result.status === 500 && result.error === 'NotAllowed';

/** The list version in the path is no longer the platform's. */
export const isVersionMismatch = (result: DopResult) => !result.success && result.status === 500 && result.error === 'VersionMismatch';

export const isRoleAlreadyInUse = (result: DopResult) => !result.success && result.status === 500 && result.error === 'RoleAlreadyInUse';

/** Forwards the credential the sync server delivered: exactly these four keys, in this order. */
export function dopAuthorizationValue(access: VelbAccessData): string {
  const { companyCode, createdAt, userId, signature } = access;
  return `DOP-JSON-HMAC-SHA512 ${JSON.stringify({ companyCode, createdAt, userId, signature })}`;
}
