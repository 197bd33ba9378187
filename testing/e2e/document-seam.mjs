// The page's document seam (client/documents/test-seam), called from tests and benchmarks.
import { inPage } from './harness.mjs';

/** Calls a seam method in the page, waiting for the seam after a (re)load; values travel as JSON. */
export function documentSeam(app, method, ...args) {
  return inPage(
    app.driver,
    `for (let i = 0; i < 200 && !window.__tamorlinkDocuments; i++) await new Promise((r) => setTimeout(r, 50));
     return window.__tamorlinkDocuments[args[0]](...args.slice(1));`,
    method,
    ...args,
  );
}
