// Knowledge subscriptions: `data.knowledgeGroups` ({id, name}) and `data.knowledges` ({id, name,
// syncKnowledgeGroupId, path, users}). A collection's `users` is the set of subscribers, so the
// pre-synchronisation, which publishes an entry with `users` only to them, lists exactly what a
// user subscribed.
import { ok, refused } from '../sync-fake.mjs';
import { bySecret } from './login.mjs';
import { UNKNOWN_DEVICE } from './registration.mjs';

export const UNKNOWN_KNOWLEDGE = 'Unknown knowledge';

const knowledges = (fake) => /** @type {Record<string, any>[]} */ (fake.data.knowledges ?? []);

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installKnowledgeSubscriptions(fake) {
  fake.action('syncuserknowledge/getUserKnowledges', (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    return ok({
      groups: (fake.data.knowledgeGroups ?? []).map(({ id, name }) => ({ id, name })),
      knowledges: knowledges(fake).map(({ id, name, syncKnowledgeGroupId, users }) => ({
        id,
        name,
        syncKnowledgeGroupId,
        isSubscribed: (users ?? []).includes(user.id),
      })),
    });
  });

  const change = (subscribe) => (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    const knowledge = knowledges(fake).find((held) => String(held.id) === request.form.syncKnowledgeId);
    if (!knowledge) return refused(UNKNOWN_KNOWLEDGE);
    const others = (knowledge.users ?? []).filter((id) => id !== user.id);
    knowledge.users = subscribe ? [...others, user.id] : others;
    return ok('ok');
  };
  fake.action('syncuserknowledge/subscribeUser', change(true));
  fake.action('syncuserknowledge/unsubscribeUser', change(false));
}
