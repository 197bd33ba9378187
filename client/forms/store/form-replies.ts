import * as z from 'zod/mini';

import type { PublishedPair } from '../form-records';
import type { DownloadedForm } from './form-lists';

// Ids and versions are kept as the server sends them, a text ("F-12", "1.2") or a number, in their
// own JSON type. Only what names nothing is refused: none, null, "", a record, a list, a flag.
const idOrVersion = z.union([z.string().check(z.minLength(1)), z.number()]);

const pairSchema = z.looseObject({ id: idOrVersion, version: idOrVersion });

/** The result of `getPublishedForms` once the server accepted the request. */
export const publishedFormsResult = z.pipe(
  z.looseObject({ publishedFormsIdVersion: z.array(pairSchema) }),
  z.transform((result): PublishedPair[] => result.publishedFormsIdVersion),
);

/** A definition as the download sends it: the layout still as JSON text. */
const downloadedFormSchema = z.looseObject({ id: idOrVersion, version: idOrVersion, name: z.catch(z.string(), ''), formData: z.string() });

/** The result of `downloadForms` once the server accepted the request. */
export const downloadedFormsResult = z.pipe(
  z.looseObject({ forms: z.array(downloadedFormSchema) }),
  z.transform((result): DownloadedForm[] => result.forms),
);
