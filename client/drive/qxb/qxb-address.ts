/**
 * The address the QXB order frame may load, or null. The frame runs the operator's page with
 * scripts and its own origin, so only an absolute https address is taken: our own scheme, the
 * asset scheme, `javascript:`, `data:` and the like would run inside the client's reach.
 */
export function qxbFrameAddress(configured: string | null | undefined): string | null {
  if (!configured) return null;
  let parsed: URL;
  try {
    parsed = new URL(configured);
  } catch {
    return null;
  }
  return parsed.protocol === 'https:' && parsed.hostname !== '' ? configured : null;
}
