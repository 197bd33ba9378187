// Shared steps of the railway-knowledge journeys: a crew member of the demo data personalised
// on a device of the fake and synchronised once, and the knowledge calls the fake saw.
import { execFile } from 'node:child_process';
import { readFile, readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { OWN_ORIGIN, inPage, startHost, waitFor } from './harness.mjs';
import { waitForAddress } from './login-steps.mjs';
import { KV } from './seed.mjs';
import { installRailwayKnowledge } from '../railway-knowledge-fake/railway-knowledge-fake.mjs';
import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData, demoIdentity } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { startTileService } from '../tile-service/tile-service.mjs';

const KNOWLEDGE = /^(syncrideknowledge|railwayknowledge|railwaysystem|routeknowledge|routeknowledgelinegroup|stationknowledge|locotypeknowledge|externalvideo)\//;

/** The names of the railway-knowledge calls the fake saw, oldest first. */
export const knowledgeCalls = (fake) => fake.requests().filter((request) => KNOWLEDGE.test(request.name ?? '')).map((request) => request.name);

/**
 * Starts a program whose current user is `user` of the fake's data, personalised on a device of
 * its own and synchronised once; it shows `path`. The identity starts no synchronisation of its
 * own: a finished one replaces the user record, and the area then logs in and loads again.
 */
export async function startPersonalised(fake, user, { name, path = '/home', deviceId = `e2e-device-${user.id}`, secret = `e2e-secret-${user.id}` } = {}) {
  fake.data.devices.push({ deviceId: fake.data.devices.length + 1, deviceIdCode: deviceId, syncSecret: secret, userId: user.id, migrated: true });
  user.syncSecret = secret;
  const app = await startHost({ name });
  await waitForAddress(app, '/login/server');
  const syncDevice = { id: 1, customerId: 7, serverUrl: fake.serverHost, syncSecret: secret, registrationPassword: secret, migratedToLink5Device: true, lastSyncTime: new Date().toISOString() };
  const stored = { id: user.id, name: `${user.firstName} ${user.lastName}`, email: user.email, syncGroupName: user.group, lang: user.language, customerId: 7, syncDevice };
  await inPage(
    app.driver,
    `${KV}
     const [user, deviceId, identity] = args;
     user.syncDevice.lastSyncTime = new Date(user.syncDevice.lastSyncTime);
     await run('readwrite', (store) => {
       store.put(deviceId, 'deviceId');
       store.put([user], 'knownUsers');
       store.put({ customerId: 7, name: 'Tamor Rail' }, 'customerProfile');
       store.put(identity, user.id + '_7_remote-identity');
       return store.put(user, 'currentUser');
     });
     db.close();
     return true;`,
    stored,
    deviceId,
    { ...demoIdentity(), options: { ...demoIdentity().options, autoSync: { onAppStart: false, interval: 0 } } },
  );
  await app.driver.get(`${OWN_ORIGIN}${path}`);
  await waitForAddress(app, path);
  return app;
}

/** The program's own files (data, state, cache and configuration) that hold one of the texts. */
export async function programFilesHolding(app, texts) {
  const holding = [];
  for (const folder of [app.dirs.data, app.dirs.state, app.dirs.cache, app.dirs.config]) {
    const entries = await readdir(folder, { recursive: true, withFileTypes: true });
    for (const entry of entries.filter((e) => e.isFile())) {
      const file = join(entry.parentPath ?? entry.path, entry.name);
      const content = await readFile(file).catch(() => Buffer.alloc(0));
      if (texts.some((text) => content.includes(text) || content.includes(Buffer.from(text, 'utf16le')))) holding.push(file);
    }
  }
  return holding;
}

/** Clicks the first element the script finds (`return` it), once the page has it. */
export function clickWhen(app, what, script, ...args) {
  return waitFor(
    what,
    async () => {
      const element = await app.driver.executeScript(script, ...args);
      if (!element) return false;
      await app.driver.executeScript('arguments[0].click();', element);
      return true;
    },
    { alive: app.running },
  );
}

/** Answers the alert on screen whose header reads `header` with its button of `role`. */
export function answerAlert(app, header, role = 'confirm') {
  return clickWhen(
    app,
    `the alert "${header}"`,
    `const alert = [...document.querySelectorAll('ion-alert')].find((a) => !a.classList.contains('overlay-hidden') && a.querySelector('.alert-title')?.textContent.trim() === arguments[0]);
     const buttons = alert ? [...alert.querySelectorAll('button.alert-button')] : [];
     return alert?.presented === false ? null : (arguments[1] === 'confirm' ? buttons.find((b) => b.classList.contains('confirm-button')) : buttons[0]) ?? null;`,
    header,
    role,
  );
}

/** The header of the newest toast, once there is one that reads `header`. */
export function waitForToast(app, header) {
  return waitFor(
    `the toast "${header}"`,
    () => app.driver.executeScript(`return [...document.querySelectorAll('ion-toast')].some((t) => t.header === arguments[0]);`, header),
    { alive: app.running },
  );
}

/**
 * The demo server with its railway-knowledge backend and the tile service, and a program of the
 * demo's first crew member showing `path` at 1400 × 900; `prepare` changes the backend's data
 * before the program starts. `stop` ends whatever was started.
 */
export async function startKnowledgeJourney({ name, path, prepare = () => {} }) {
  const journey = {
    async stop() {
      await journey.app?.stop();
      await journey.tiles?.close();
      await journey.fake?.close();
    },
  };
  await promisify(execFile)(new URL('../tls/setup-test-ca.sh', import.meta.url).pathname);
  journey.fake = await startSyncFake({ data: demoData(), actions: allActions, port: 443 });
  journey.backend = installRailwayKnowledge(journey.fake);
  journey.tiles = await startTileService();
  prepare(journey.backend);
  journey.app = await startPersonalised(journey.fake, journey.fake.data.users.find((u) => u.id === 1001), { name, path });
  await journey.app.driver.manage().window().setRect({ width: 1400, height: 900 });
  return journey;
}
