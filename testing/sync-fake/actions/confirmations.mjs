// Read confirmations: each user of the data set holds `confirmationRequests` (the server's
// records); an upload marks the named ones confirmed, keeps what came in `fake.data.confirmedFiles`
// and answers with the requests still open. With `fake.data.omitEmptyConfirmations` a reply with
// none open leaves the list out, as a server may.
import { ok, refused } from '../sync-fake.mjs';
import { bySecret } from './login.mjs';
import { UNKNOWN_DEVICE } from './registration.mjs';

function uploaded(text) {
  try {
    const value = JSON.parse(text ?? '[]');
    return Array.isArray(value) ? value : undefined;
  } catch {
    return undefined;
  }
}

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installConfirmations(fake) {
  fake.action('ionicsync/syncConfirmations', (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    const confirmed = uploaded(request.form.confirmedFiles);
    if (!confirmed) return refused('Invalid confirmedFiles');
    user.confirmationRequests ??= [];
    fake.data.confirmedFiles ??= [];
    for (const record of confirmed) {
      const held = user.confirmationRequests.find((open) => open.requestId === record?.requestId);
      if (!held || held.confirmationTimestamp) continue;
      held.confirmationTimestamp = record.confirmationTimestamp;
      if (record.signature !== undefined) held.signature = record.signature;
      fake.data.confirmedFiles.push({ userId: user.id, ...record });
    }
    const open = user.confirmationRequests.filter((held) => !held.confirmationTimestamp);
    return ok(open.length === 0 && fake.data.omitEmptyConfirmations ? {} : { confirmationRequests: open });
  });
}
