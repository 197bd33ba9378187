const byName = new Intl.Collator(undefined, { sensitivity: 'base' });

/** The values of the given keys, sorted by name with case and accents ignored. */
export function pickSortedByName<T extends { readonly name: string }>(
  values: Readonly<Record<string, T | null | undefined>> | ReadonlyMap<string, T | null | undefined> | null | undefined,
  keys: readonly string[],
): T[] {
  if (!values) {
    return [];
  }
  const lookup = (key: string): T | null | undefined =>
    values instanceof Map
      ? values.get(key)
      : Object.hasOwn(values, key)
        ? (values as Readonly<Record<string, T | null | undefined>>)[key]
        : undefined;
  // A key whose value is null has no value either.
  return keys
    .map(lookup)
    .filter((value): value is T => value !== undefined && value !== null)
    .sort((a, b) => byName.compare(a.name, b.name));
}
