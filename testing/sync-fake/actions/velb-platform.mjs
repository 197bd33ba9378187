// The VLB order platform, served by the sync fake under its own host name (dop.<test domain>).
//
// From the data set's `velb`: `entries` (access data `{ companyCode, createdAt, userId, signature }`:
// "Authorization" must name one of them, else 401), `trains` (by train number: `{ styling, orders }`,
// orders `{ id, html, isRevoked?, isAcknowledgementReset?, isAcknowledged?, isCompleted? }`, the
// same train on any date) and the switch `emptyReplies` (actions on a version reply with an empty
// body instead of the list). Kept per train and date in `velb.lists`: the lead holder's "Device-Id",
// the orders as they now are and the list's `version`, new on every change but a confirmed reception.
// Errors are `{"code": …}` bodies with the platform's statuses.
import { reply } from '../sync-fake.mjs';

const AUTH_SCHEME = 'DOP-JSON-HMAC-SHA512 ';
const TRAIN = '/v1/trains/:train/operation-dates/:date';
const LIST = `${TRAIN}/digital-order-lists/:role`;
const ROLES = ['LeadingTrainDriver', 'NonLeadingTrainDriver', 'Attendant'];

const failure = (status, code) => reply({ status, json: { code } });
const b64 = (text) => Buffer.from(text, 'utf8').toString('base64');

const velbOf = (fake) => (fake.data.velb ??= { entries: [], trains: {}, lists: {} });

function authorized(fake, request) {
  const value = request.header('authorization') ?? '';
  if (!value.startsWith(AUTH_SCHEME)) return false;
  return velbOf(fake).entries.some(
    ({ companyCode, createdAt, userId, signature }) => value === AUTH_SCHEME + JSON.stringify({ companyCode, createdAt, userId, signature }),
  );
}

/** The train's list on that date, made from the data set when first asked for. */
export function velbList(fake, train, date) {
  const velb = velbOf(fake);
  const source = velb.trains?.[train];
  if (!source) return undefined;
  const lists = (velb.lists ??= {});
  return (lists[`${train}/${date}`] ??= {
    train,
    date,
    holder: null,
    counter: 1,
    version: `${date}-1`,
    receptions: [],
    orders: source.orders.map((order) => ({ isRevoked: false, isAcknowledgementReset: false, isAcknowledged: false, isCompleted: false, ...order })),
  });
}

/** A change of the list: a new version. */
export function bumpVelbVersion(list) {
  list.counter += 1;
  list.version = `${list.date}-${list.counter}`;
}

function wire(fake, list, role) {
  const styling = velbOf(fake).trains[list.train].styling ?? '';
  return {
    trainNumber: list.train,
    operationDate: list.date,
    userRole: role,
    id: `list-${list.train}-${list.date}`,
    version: list.version,
    usedStyling: b64(styling),
    digitalOrders: list.orders.map(({ id, html, isRevoked, isAcknowledgementReset, isAcknowledged, isCompleted }) => ({
      content: { asHtml: b64(html) },
      id,
      isRevoked,
      isAcknowledgementReset,
      isAcknowledged,
      isCompleted,
    })),
  };
}

/** Common checks; the list, or the failure reply. */
function resolve(fake, request, { leadOnly }) {
  if (!authorized(fake, request)) return { answer: failure(401, 'MissingOrInvalidAuthentication') };
  const { train, date, role } = request.params;
  if (role !== undefined && !ROLES.includes(role)) return { answer: failure(400, 'MissingOrInvalidParameter') };
  const list = velbList(fake, train, date);
  if (!list) return { answer: failure(404, 'NotFound') };
  const device = request.header('device-id');
  if (leadOnly && list.holder !== device) return { answer: failure(500, 'NotAllowed') };
  return { list, device };
}

const ORDER_CHANGES = {
  acknowledge: (order) => Object.assign(order, { isAcknowledged: true, isAcknowledgementReset: false }),
  'mark-completed': (order) => Object.assign(order, { isCompleted: true }),
  'mark-uncompleted': (order) => Object.assign(order, { isCompleted: false }),
};

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installVelbPlatform(fake) {
  fake.route('POST', `${TRAIN}/take-lead`, (request) => {
    const { list, device, answer } = resolve(fake, request, { leadOnly: false });
    if (answer) return answer;
    let force = false;
    try {
      force = JSON.parse(request.body || '{}').force === true;
    } catch {
      return failure(400, 'MissingOrInvalidParameter');
    }
    if (list.holder && list.holder !== device && !force) return failure(500, 'RoleAlreadyInUse');
    list.holder = device;
    return reply({ status: 200, body: '' });
  }, 'velb/take-lead');

  fake.route('POST', `${TRAIN}/resign-lead`, (request) => {
    const { list, answer } = resolve(fake, request, { leadOnly: true });
    if (answer) return answer;
    list.holder = null;
    return reply({ status: 200, body: '' });
  }, 'velb/resign-lead');

  fake.route('GET', `${LIST}/current`, (request) => {
    const leadOnly = request.params.role === 'LeadingTrainDriver';
    const { list, answer } = resolve(fake, request, { leadOnly });
    if (answer) return answer;
    if (request.header('if-none-match') === list.version) return reply({ status: 304, body: '' });
    return wire(fake, list, request.params.role);
  }, 'velb/current');

  const onVersion = (request, change) => {
    const leadOnly = request.params.role === 'LeadingTrainDriver';
    const { list, answer } = resolve(fake, request, { leadOnly });
    if (answer) return answer;
    if (request.params.version !== list.version) return failure(500, 'VersionMismatch');
    const refused = change(list);
    if (refused) return refused;
    return velbOf(fake).emptyReplies ? reply({ status: 200, body: '' }) : wire(fake, list, request.params.role);
  };

  fake.route('POST', `${LIST}/:version/confirm-reception`, (request) =>
    onVersion(request, (list) => void list.receptions.push(list.version)), 'velb/confirm-reception');

  fake.route('POST', `${LIST}/:version/digital-orders/:order/:action`, (request) =>
    onVersion(request, (list) => {
      const change = ORDER_CHANGES[request.params.action];
      const order = list.orders.find((o) => o.id === request.params.order);
      if (!change || !order) return failure(500, 'NotFound');
      change(order);
      bumpVelbVersion(list);
      return undefined;
    }), 'velb/order-action');
}

// -- hooks for tests and the demo ---------------------------------------------------------

/** Another device takes the lead of that train and date. */
export function takeVelbLeadElsewhere(fake, train, date, device = 'another-device') {
  const list = velbList(fake, train, date);
  list.holder = device;
}

export function addVelbOrder(fake, train, date, order) {
  const list = velbList(fake, train, date);
  list.orders.push({ isRevoked: false, isAcknowledgementReset: false, isAcknowledged: false, isCompleted: false, ...order });
  bumpVelbVersion(list);
}

export function revokeVelbOrder(fake, train, date, id) {
  const list = velbList(fake, train, date);
  list.orders.find((o) => o.id === id).isRevoked = true;
  bumpVelbVersion(list);
}

/** The platform asks for a new acknowledgement. */
export function resetVelbOrder(fake, train, date, id) {
  const list = velbList(fake, train, date);
  Object.assign(list.orders.find((o) => o.id === id), { isAcknowledged: false, isAcknowledgementReset: true });
  bumpVelbVersion(list);
}
