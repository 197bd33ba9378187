import * as z from 'zod/mini';

import type { PublishedPair } from '../form-records';
import type { DownloadedForm } from './form-lists';

// Ids and versions are whole numbers; a server may send them as digits in a text.
const wholeNumber = z.union([z.int(), z.string().check(z.regex(/^\d+$/))]);

const pairSchema = z.looseObject({ id: wholeNumber, version: wholeNumber });

/** The result of `getPublishedForms` once the server accepted the request. */
export const publishedFormsResult = z.pipe(
  z.looseObject({ publishedFormsIdVersion: z.array(pairSchema) }),
  z.transform((result): PublishedPair[] => result.publishedFormsIdVersion),
);

/** A definition as the download sends it: the layout still as JSON text. */
const downloadedFormSchema = z.looseObject({ id: wholeNumber, version: wholeNumber, name: z.catch(z.string(), ''), formData: z.string() });

/** The result of `downloadForms` once the server accepted the request. */
export const downloadedFormsResult = z.pipe(
  z.looseObject({ forms: z.array(downloadedFormSchema) }),
  z.transform((result): DownloadedForm[] => result.forms),
);
