import * as z from 'zod/mini';

/** Where a value first leaves its schema, as "result.0.validUntil: <what was wrong>". */
export function misfitOf(error: z.core.$ZodError): string {
  const issue = error.issues[0];
  if (!issue) return 'value: does not fit';
  const field = issue.path.length > 0 ? issue.path.map(String).join('.') : 'value';
  return `${field}: ${issue.message}`;
}

/**
 * A reply or stored record of another shape. Its message is the failure text of the call that read
 * it, as users see it; `misfit` names the field for the log.
 */
export class UnexpectedShapeError extends Error {
  constructor(
    message: string,
    readonly misfit: string,
  ) {
    super(message);
    this.name = 'UnexpectedShapeError';
  }
}

/** Hears one text naming the field that did not fit. */
export type MisfitLog = (text: string) => void;

/**
 * `value` as `schema` reads it. A value of another shape logs one record naming the first field
 * that does not fit (`what` says which reply or record it was), then fails with `failure`.
 * Nothing of the value is used or stored before this passed.
 */
export function readChecked<S extends z.core.$ZodType>(schema: S, value: unknown, failure: string, log: MisfitLog, what: string): z.output<S> {
  const parsed = z.safeParse(schema, value);
  if (parsed.success) return parsed.data;
  const misfit = misfitOf(parsed.error);
  log(`Unexpected ${what}, ${misfit}`);
  throw new UnexpectedShapeError(failure, misfit);
}

/**
 * A stored record as `schema` reads it, or `undefined` (logged as for `readChecked`) when it is
 * missing or of another shape: what cannot be read is dropped, never used.
 */
export function readStored<S extends z.core.$ZodType>(schema: S, value: unknown, log: MisfitLog, what: string): z.output<S> | undefined {
  if (value === undefined || value === null) return undefined;
  const parsed = z.safeParse(schema, value);
  if (parsed.success) return parsed.data;
  log(`Dropped unreadable ${what}, ${misfitOf(parsed.error)}`);
  return undefined;
}

/**
 * `schema`, or not set: a member left out and one sent or stored as null both read as absent
 * (`undefined`), as an earlier client or a server that writes null for "none" gives them.
 */
export function unsetWhenNull<S extends z.core.$ZodType>(schema: S) {
  return z.pipe(
    z.optional(z.nullable(schema)),
    z.transform((value: z.output<S> | null | undefined) => value ?? undefined),
  );
}
