// The sync server's form body: standard URI-component encoding with eight characters put back.

/** Form fields in the order they are sent. A plain record orders integer-like keys first, so
 * callers with such keys pass a map or a list of pairs. */
export type FormFields = ReadonlyMap<string, unknown> | Iterable<readonly [string, unknown]> | Readonly<Record<string, unknown>>;

const KEPT = /%(?:40|3A|24|2C|3B|3D|3F|2F)/g;

// Lone surrogates cannot be encoded; they become the replacement character.
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** One key or value: "a b+c/d" becomes "a%20b%2Bc/d"; `@ : $ , ; = ? /` stay as they are. */
export function encodeFormComponent(text: string): string {
  return encodeURIComponent(text.replace(LONE_SURROGATE, '\uFFFD')).replace(KEPT, (escape) =>
    String.fromCharCode(parseInt(escape.slice(1), 16)),
  );
}

/** Lists and records travel as JSON text; missing values as empty ones. */
export function formValueText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

function isPairs(fields: FormFields): fields is Iterable<readonly [string, unknown]> {
  return typeof (fields as Iterable<unknown>)[Symbol.iterator] === 'function';
}

/** The fields as sent: caller order, each key once, a repeated key's last value in its first place. */
export function formPairs(fields: FormFields): [string, string][] {
  const pairs = isPairs(fields) ? fields : Object.entries(fields);
  const byKey = new Map<string, string>();
  for (const [key, value] of pairs) byKey.set(key, formValueText(value));
  return [...byKey];
}

export function encodeForm(fields: FormFields): string {
  return formPairs(fields)
    .map(([key, value]) => `${encodeFormComponent(key)}=${encodeFormComponent(value)}`)
    .join('&');
}
