// The values a form holds: defaults, the emptiness rule of required fields, the carrying of a
// draft's values into a form, and the limits on attached files.
import { getFields } from './form-records';
import type { FormValue, SyncForm, SyncFormField } from './forms.model';

/** Empty for a required field: no value, empty text, false, or a number that is none. A list counts as filled. */
export function isEmptyFormValue(value: unknown): boolean {
  return value === null || value === undefined || value === '' || value === false || (typeof value === 'number' && Number.isNaN(value));
}

/** Standard numeric conversion; empty text and text that gives no number are null. */
export function toFormNumber(value: unknown): number | null {
  if (value === null || value === undefined) return null;
  if (typeof value === 'string' && value.trim() === '') return null;
  const number = Number(value);
  return Number.isNaN(number) ? null : number;
}

const isBlank = (value: unknown) => value === undefined || value === null || value === '';

/** A field's initial value. */
export function coerceFormValue(field: Pick<SyncFormField, 'type' | 'defaultValue'>): unknown {
  const given = field.defaultValue;
  // A boolean default is the box's state; any other counts as ticked when it is not blank.
  if (field.type === 'checkbox') return typeof given === 'boolean' ? given : !isBlank(given);
  if (isBlank(given)) return null;
  return field.type === 'numberfield' ? toFormNumber(given) : given;
}

const kindOf = (value: unknown) => (typeof value === 'object' ? 'object' : typeof value);
const isEmptyDefault = (value: unknown) => value === null || value === false || value === 0;

export interface BuiltFormValue {
  readonly value: FormValue;
  /** "<label> (<uniqueIdentifier>)" of each field whose source value did not fit. */
  readonly notTransferred: readonly string[];
}

/** The defaults of the form's fields, with the values of the source draft where they fit. */
export function buildFormValue(form: Pick<SyncForm, 'formData'> | null | undefined, source?: FormValue | null): BuiltFormValue {
  const value: FormValue = {};
  const notTransferred: string[] = [];
  for (const field of getFields(form)) {
    const fallback = coerceFormValue(field);
    const given = source?.[field.uniqueIdentifier];
    if (given === null || given === undefined) {
      value[field.uniqueIdentifier] = fallback;
    } else if (isEmptyDefault(fallback) || kindOf(fallback) === kindOf(given)) {
      value[field.uniqueIdentifier] = structuredClone(given);
    } else {
      value[field.uniqueIdentifier] = fallback;
      notTransferred.push(`${field.label ?? ''} (${field.uniqueIdentifier})`);
    }
  }
  return { value, notTransferred };
}

/** The message of the transfer alert: the translated lead-in, the fields and a full stop. */
export function transferMessage(leadIn: string, notTransferred: readonly string[]): string {
  return `${leadIn}${notTransferred.join(', ')}.`;
}

/** A file as a field holds it. */
export interface HeldFile {
  readonly name: string;
  readonly data: string;
}

export const MAX_FILE_BYTES = 20 * 1024 * 1024;
export const MAX_FORM_FILE_BYTES = 50 * 1024 * 1024;

/** The bytes a data URL holds. */
export function dataUrlBytes(data: string): number {
  const comma = data.indexOf(',');
  const base64 = comma < 0 ? '' : data.slice(comma + 1);
  const padding = base64.endsWith('==') ? 2 : base64.endsWith('=') ? 1 : 0;
  return Math.max(0, Math.floor((base64.length * 3) / 4) - padding);
}

/** The bytes of every file the value holds. */
export function heldFileBytes(form: Pick<SyncForm, 'formData'> | null | undefined, value: FormValue): number {
  let total = 0;
  for (const field of getFields(form)) {
    if (field.type !== 'fileupload') continue;
    const files = value[field.uniqueIdentifier];
    if (Array.isArray(files)) for (const file of files) total += typeof file?.data === 'string' ? dataUrlBytes(file.data) : 0;
  }
  return total;
}

/** Whether a choice of files fits the limits: each file, and all files of the form together. */
export function choiceFits(sizes: readonly number[], heldBytes: number): boolean {
  if (sizes.some((size) => size > MAX_FILE_BYTES)) return false;
  return heldBytes + sizes.reduce((sum, size) => sum + size, 0) <= MAX_FORM_FILE_BYTES;
}

/** Reads every chosen file as a data URL; one that fails to read fails the whole choice. */
export function readChosenFiles(files: readonly File[]): Promise<HeldFile[]> {
  return Promise.all(
    files.map(
      (file) =>
        new Promise<HeldFile>((resolve, reject) => {
          const reader = new FileReader();
          reader.onload = () => resolve({ name: file.name, data: String(reader.result) });
          reader.onerror = () => reject(reader.error ?? new Error(`Could not read ${file.name}`));
          reader.readAsDataURL(file);
        }),
    ),
  );
}
