// The actions the fake answers by itself. Each module here exports an installer
// `(fake) => void` that registers its handlers with `fake.action(...)` or `fake.route(...)`
// and answers from `fake.data`; add it to this list. Tests that script every reply start the
// fake without them.
import { installConfirmations } from './confirmations.mjs';
import { installKnowledgeSubscriptions } from './knowledge-subscriptions.mjs';
import { installDocuments } from './documents.mjs';
import { installDrive } from './drive.mjs';
import { installDriveAdvisory } from './drive-advisory.mjs';
import { installFavicons } from './favicons.mjs';
import { installForms } from './forms.mjs';
import { installLogin } from './login.mjs';
import { installQxbApp } from './qxb-app.mjs';
import { installRegistration } from './registration.mjs';
import { installRides } from './rides.mjs';
import { installSynchronization } from './synchronization.mjs';
import { installUserSettings } from './user-settings.mjs';
import { installVelbPlatform } from './velb-platform.mjs';

/** @type {((fake: import('../sync-fake.mjs').SyncFake) => void)[]} */
export const allActions = [
  installRegistration,
  installLogin,
  installUserSettings,
  installConfirmations,
  installKnowledgeSubscriptions,
  installDocuments,
  installSynchronization,
  installForms,
  installFavicons,
  installRides,
  installDrive,
  installDriveAdvisory,
  installVelbPlatform,
  installQxbApp,
];
