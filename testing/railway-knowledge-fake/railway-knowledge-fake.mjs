// The railway-knowledge backend as a module of the sync fake: its actions live under the sync
// server's backend base, with a session table of their own (its ids also travel as `sessionid`,
// apart from the sync session). Reads need the right "read", changes "write", deletes "create".
import { randomBytes } from 'node:crypto';

import { ok, refused } from '../sync-fake/sync-fake.mjs';
import { demoRailwayKnowledge } from './demo-data.mjs';
import { installKnowledgeActions } from './knowledge-actions.mjs';
import { receivedRidesTaker } from './received-rides.mjs';

/** What the backend answers a session that does not reach an action. */
export const RIGHTS_FAILURE = 'Ihnen fehlen die erforderlichen Rechte, um diese Aktion ausführen zu können!';

const LEVELS = ['none', 'read', 'write', 'create'];
const reaches = (granted, required) => LEVELS.indexOf(granted ?? 'none') >= LEVELS.indexOf(required);

/** The three export actions, by the knowledge kind they export. */
export const EXPORTS = {
  railwayknowledge: 'railwayKnowledge',
  stationknowledge: 'stationKnowledge',
  locotypeknowledge: 'locoTypeKnowledge',
};

/**
 * @typedef {object} RailwayKnowledgeFake
 * @property {ReturnType<typeof demoRailwayKnowledge> & Record<string, any>} data
 * @property {Map<string, { userId: number, valid: boolean }>} sessions
 * @property {{ kind: string, userId: number }[]} exports     the exports filed, oldest first
 * @property {{ userId: number, rides: any }[]} addedRoutes    the routes added by hand, oldest first
 * @property {() => void} invalidateSessions                  every open session is refused from now on
 * @property {(userId: number, rights: Record<string, string>) => void} setRights
 * @property {(action: string, backendError: string) => void} failNext  the action's next call is refused so
 * @property {(ms: number) => void} slowLogin                  logins answer after this delay (0: at once)
 * @property {() => void} takeReceivedRides                    with `receivedRides`, the sync fake's finished rides become tracked rides
 */

/**
 * Installs the backend into a sync fake and returns its state and hooks (also `fake.railwayKnowledge`).
 * With `receivedRides` (the demo), the rides the sync fake received are listed as tracked rides.
 * @param {import('../sync-fake/sync-fake.mjs').SyncFake} fake
 * @param {ReturnType<typeof demoRailwayKnowledge>} [data]
 * @param {{ receivedRides?: boolean }} [options]
 * @returns {RailwayKnowledgeFake}
 */
export function installRailwayKnowledge(fake, data = demoRailwayKnowledge(), { receivedRides = false } = {}) {
  let loginDelayMs = 0;
  /** @type {RailwayKnowledgeFake} */
  const state = {
    data,
    sessions: new Map(),
    exports: [],
    addedRoutes: [],
    invalidateSessions: () => state.sessions.forEach((session) => (session.valid = false)),
    setRights: (userId, rights) => {
      const user = railwayUser(userId);
      user.userRights = { ...user.userRights, ...rights };
    },
    failNext: (action, backendError) => fake.script(action, { json: refused(backendError) }),
    slowLogin: (ms) => (loginDelayMs = ms),
    takeReceivedRides: () => {},
  };
  if (receivedRides) state.takeReceivedRides = receivedRidesTaker(fake, () => state.data);
  fake.railwayKnowledge = state;

  const syncUsers = () => /** @type {Record<string, any>[]} */ (fake.data.users ?? []);
  /** The backend's record of a crew member, made on first use from the sync user. */
  const railwayUser = (userId) => {
    const known = (state.data.users[userId] ??= {});
    const syncUser = syncUsers().find((user) => user.id === userId) ?? {};
    known.firstName ??= syncUser.firstName ?? '';
    known.lastName ??= syncUser.lastName ?? '';
    known.userRights ??= { admin: 'none', overview: 'none', general: 'none', railwayKnowledge: 'none', stationKnowledge: 'none', locoTypeKnowledge: 'none' };
    return known;
  };

  const missing = (request, fields) => fields.find((field) => request.form[field] === undefined);

  fake.action('syncrideknowledge/login', async (request) => {
    if (loginDelayMs) await new Promise((resolve) => setTimeout(resolve, loginDelayMs));
    const absent = missing(request, ['deviceIdCode', 'syncSecret']);
    if (absent) return refused(`Missing field: ${absent}`);
    const { deviceIdCode, syncSecret } = request.form;
    const user = syncSecret ? syncUsers().find((candidate) => candidate.syncSecret === syncSecret) : undefined;
    const device = (fake.data.devices ?? []).find((candidate) => candidate.syncSecret === syncSecret);
    if (!user || !device || device.deviceIdCode !== deviceIdCode) return { success: false };
    const sessionId = randomBytes(16).toString('hex');
    state.sessions.set(sessionId, { userId: user.id, valid: true });
    return ok(sessionId);
  });

  /**
   * An action that needs a live session whose right for `area` reaches `level`; `user` and
   * `userId`, when sent, must name the session's user.
   */
  const knowledgeAction = (name, { area, level, fields = [] }, handler) =>
    fake.action(name, (request) => {
      const session = state.sessions.get(request.header('sessionid') ?? '');
      if (!session?.valid) return refused(RIGHTS_FAILURE);
      const user = railwayUser(session.userId);
      if (area && !reaches(user.userRights[area], level)) return refused(RIGHTS_FAILURE);
      for (const field of ['user', 'userId']) {
        if (request.form[field] !== undefined && Number(request.form[field]) !== session.userId) return refused(RIGHTS_FAILURE);
      }
      const absent = missing(request, fields);
      if (absent) return refused(`Missing field: ${absent}`);
      return handler(request, { userId: session.userId, user });
    });

  knowledgeAction('railwayknowledge/getUserInformation', {}, (_request, { userId, user }) =>
    ok({
      id: userId,
      firstName: user.firstName,
      lastName: user.lastName,
      email: user.email ?? '',
      language: user.language ?? '',
      isScheduler: false,
      hasAdminRole: false,
      isClientUser: true,
      canCreate: reaches(user.userRights.railwayKnowledge, 'create'),
      subsystems: [],
      fullName: [user.firstName, user.lastName].filter(Boolean).join(' '),
      userRights: user.userRights,
    }),
  );
  knowledgeAction('railwaysystem/getAvailableRailwaySystems', { area: 'general', level: 'read' }, () => ok(state.data.railwaySystems));
  knowledgeAction('routeknowledgelinegroup/getLineGroups', { area: 'railwayKnowledge', level: 'read' }, () => ok(state.data.lineGroups));

  for (const [controller, area] of Object.entries(EXPORTS)) {
    knowledgeAction(`${controller}/exportToUserFileBox`, { area, level: 'read', fields: ['user'] }, (_request, { userId }) => {
      state.exports.push({ kind: controller, userId });
      return ok('ok');
    });
  }

  installKnowledgeActions(fake, state, knowledgeAction);
  return state;
}

