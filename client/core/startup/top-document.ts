/**
 * Whether this document is the window's own. Inside a frame (an operator's page navigating its
 * frame to our scheme) the client must not start: it would share the storage of the client in
 * the window and have that window's globals in reach.
 */
export function isTopDocument(view: { readonly top: unknown; readonly self: unknown }): boolean {
  try {
    return view.top === view.self;
  } catch {
    return false;
  }
}
