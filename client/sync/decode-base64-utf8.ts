const STRICT_UTF8 = new TextDecoder('utf-8', { fatal: true });

/**
 * Base64 to text: strict UTF-8, else one character per byte (older servers send Latin-1).
 * Nothing for an empty input or invalid Base64.
 */
export function decodeBase64Utf8(base64: string | null | undefined): string | undefined {
  if (!base64) return undefined;
  let binary: string;
  try {
    binary = atob(base64);
  } catch {
    return undefined;
  }
  const bytes = Uint8Array.from(binary, (char) => char.charCodeAt(0));
  try {
    return STRICT_UTF8.decode(bytes);
  } catch {
    return binary;
  }
}
