// The demo sync server: `node testing/sync-fake/demo.mjs [--port N]`. Prints the address to
// enter at registration and the demo credentials, then logs one line per request until it is
// stopped (SIGINT, SIGTERM, or its parent process going away).
import { pathToFileURL } from 'node:url';
import { resolve } from 'node:path';

import { demoRailwayKnowledge } from '../railway-knowledge-fake/demo-data.mjs';
import { installRailwayKnowledge } from '../railway-knowledge-fake/railway-knowledge-fake.mjs';
import { withHarbourLine } from '../railway-knowledge-fake/received-rides.mjs';
import { endWithParent } from '../servers/loopback-service.mjs';
import { allActions } from './actions/index.mjs';
import { rideRequestSummary } from './actions/rides.mjs';
import { demoData, sharedDeviceBanner, withSharedDeviceDemo } from './demo-data.mjs';
import { demoAdvisoryBanner, withAdvisoryDemo } from './demo-advisory.mjs';
import { demoVelbBanner, withVelbDemo } from './demo-velb.mjs';
import { withQxbDemo } from './actions/qxb-app.mjs';
import { installDemoWebsite, withHomeData } from './demo-documents.mjs';
import { withListData } from './demo-lists.mjs';
import { demoDocuments } from './documents.mjs';
import { startSyncFake } from './sync-fake.mjs';

// The server lists it too; the program never fetches it.
const SOFTWARE = { identifier: 'software', version: '1', path: 'data/software/', files: [] };
// Paced so that the first synchronisation after a login lasts about ten seconds, long enough to watch.
const DEMO_PACE = { chunkSize: 256, pauseMs: 700 };

/** The demo's data set: users, identity, the documents and the home page's almanacs. */
export async function demoServerData() {
  const data = await withListData(await withHomeData({ ...demoData(), ...(await demoDocuments()) }));
  return { ...data, almanacs: [...data.almanacs, SOFTWARE], downloadMode: DEMO_PACE };
}

/**
 * The demo server as `make run` starts it, on 443 unless `port` is given: the program takes a bare
 * host name as server address, so the demo must be reachable there.
 */
export async function startDemoServer(port) {
  // Only the demo enables the VLB and advisory pages, work folders and the shared device, and names
  // a QXB order: the tests of other pages count what the menu holds.
  const data = withSharedDeviceDemo(withQxbDemo(withAdvisoryDemo(withVelbDemo(await demoServerData()))));
  // The knowledge service lists the rides this server receives, over a network that knows the demo track.
  const knowledge = (fake) => void installRailwayKnowledge(fake, withHarbourLine(demoRailwayKnowledge()), { receivedRides: true });
  const options = { data, actions: [...allActions, knowledge] };
  if (port !== undefined) return startSyncFake({ ...options, port });
  try {
    return await startSyncFake({ ...options, port: 443 });
  } catch (error) {
    if (error.code === 'EACCES') throw new Error('The demo sync server needs port 443: run it as root.');
    if (error.code === 'EADDRINUSE') throw new Error('The demo sync server needs port 443, which another program holds.');
    throw error;
  }
}

export async function main(argv = process.argv.slice(2)) {
  const at = argv.indexOf('--port');
  const fake = await startDemoServer(at >= 0 ? Number(argv[at + 1]) : undefined);
  installDemoWebsite(fake);
  process.stdout.write(
    [
      'TamorLink demo sync server',
      `  server address:        ${fake.serverHost}`,
      `  registration password: ${fake.data.registrationPassword}`,
      ...fake.data.users.map(
        (user) => `  user (e-mail/password): ${user.loginName} / ${user.password}${user.passwordChangeRequired ? ' (asked for a new password)' : ''}`,
      ),
      demoVelbBanner(fake.data.velb),
      demoAdvisoryBanner(),
      ...sharedDeviceBanner(),
      '  Tracked rides:         a ride recorded under "Track ride" is listed under Routeknowledge → Tracked Rides',
      'ready',
      '',
    ].join('\n'),
  );
  fake.on('request', (request) => {
    const what = request.name ?? request.path;
    const ride = rideRequestSummary(request);
    process.stdout.write(`${new Date().toISOString()} ${request.method} ${what}${request.preflight ? ' (preflight)' : ''}${ride ? `: ${ride}` : ''}\n`);
  });

  // A submitted form with its decoded parts; the credential stays out of the log.
  fake.on('formSubmitted', ({ accepted, fileName, fields, json }) => {
    const data = JSON.stringify(json ?? null).replace(/"(data:[^;"]*;base64,)[^"]{24,}"/g, (_all, head) => `"${head}…"`);
    process.stdout.write(`  form ${fields.formId} (${fileName}) ${accepted ? 'accepted' : 'refused'}: ${data}\n`);
  });

  endWithParent(() => fake.close().then(() => process.exit(0)));
  return fake;
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  main().catch((error) => {
    process.stderr.write(`${error.message}\n`);
    process.exit(1);
  });
}
