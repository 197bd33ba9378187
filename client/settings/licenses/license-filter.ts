import type { LicensePackage } from './license-report';

/** The packages whose licence is `license` exactly (all when empty) and whose name or licence contains the term. */
export function filterPackages(packages: readonly LicensePackage[], searchTerm: string, license: string): readonly LicensePackage[] {
  const term = searchTerm.trim().toLowerCase();
  return packages.filter(
    (entry) =>
      (license === '' || entry.license === license) &&
      (term === '' || entry.name.toLowerCase().includes(term) || entry.license.toLowerCase().includes(term)),
  );
}

/** The selection as the list now stands: kept while listed, else the first entry, none for an empty list. */
export function keepSelection(list: readonly LicensePackage[], selected: LicensePackage | undefined): LicensePackage | undefined {
  if (list.length === 0) return undefined;
  return list.find((entry) => entry.id === selected?.id) ?? list[0];
}

/** Only a web address becomes a link; short forms and other schemes stay text. */
export function repositoryLink(repository: string): string | undefined {
  return /^https?:\/\/[^\s]+$/i.test(repository.trim()) ? repository.trim() : undefined;
}
