/** The webview's reported language tag, trimmed; "" when it reports none. */
export function deviceLanguageTag(nav: Pick<Navigator, 'language' | 'languages'> = navigator): string {
  const tag = (nav.language ?? '').trim();
  if (tag !== '') {
    return tag;
  }
  return (nav.languages?.[0] ?? '').trim();
}
