import type { VelbAccessData } from '../../drive-records';

/**
 * The entry a new form offers: the first whose `default` is false. The platform's operator
 * marks its fallback entry as the default, so the crew's own company is the other one.
 */
export function preselectedVelbAccessData(entries: readonly VelbAccessData[] | undefined): VelbAccessData | null {
  return entries?.find((entry) => entry.default === false) ?? null;
}

/** Entries are the same company when their codes are. */
export const sameCompany = (a: VelbAccessData | null | undefined, b: VelbAccessData | null | undefined) =>
  a === b || (!!a && !!b && a.companyCode === b.companyCode);
