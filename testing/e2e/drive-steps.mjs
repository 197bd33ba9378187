// Steps the drive-mode journeys share: a program whose crew member has finished a first
// synchronisation, opened at a drive page, the local date the pages preselect, and the VLB
// platform in the client configuration.
import { demoVelbEntries } from '../sync-fake/demo-velb.mjs';
import { OWN_ORIGIN, startHost, waitFor } from './harness.mjs';
import { address, waitForAddress } from './login-steps.mjs';
import { seedPersonalizedDevice } from './seed.mjs';

/** Today's local date as the drive pages send it: four-digit year, month and day joined by hyphens. */
export function localToday() {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
}

/** Starts the program for the fake's first user (English), synchronised once, at `path`; `files` as for startHost. */
export async function startAtDrivePage(fake, { name, deviceIdCode, secret, path, files = {} }) {
  const user = fake.data.users[0];
  user.language = 'en';
  const app = await startHost({ name, files });
  await waitForAddress(app, '/login/server');
  await seedPersonalizedDevice(app, fake, user, { deviceIdCode, secret, lang: 'en' });
  await app.driver.get(`${OWN_ORIGIN}/initial-sync`);
  await waitFor('the first run to end', async () => (await address(app)).startsWith('/home'), { alive: app.running, limitMs: 60_000 });
  await app.driver.get(`${OWN_ORIGIN}${path}`);
  await waitForAddress(app, path);
  return app;
}

/** The configuration the sync server sends: the fake's VLB platform, demo mode, the demo companies. */
export const velbConfiguration = (fake) => ({
  velbDigitalOrder: { url: `https://dop.tamorlink.test:${fake.port}`, mode: 'demo', accessData: demoVelbEntries() },
});
