// The public favicon service the client asks for the icons of web-site entries:
// GET /s2/favicons?domain=<host>&sz=64 answers a PNG (CORS headers come with the page's origin).
import { reply } from '../sync-fake.mjs';
import { PNG } from '../documents.mjs';

export const FAVICON_ROUTE = 'favicons';

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installFavicons(fake) {
  fake.route(
    'GET',
    '/s2/favicons',
    (request) => {
      const domain = new URLSearchParams(request.query).get('domain');
      if (!domain) return reply({ status: 400, body: 'domain missing\n' });
      return reply({ headers: { 'content-type': 'image/png', 'cache-control': 'no-store' }, body: PNG });
    },
    FAVICON_ROUTE,
  );
}
