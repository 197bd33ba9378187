const SYNC_CONTROLLERS = [
  'clientsync',
  'formclientsync',
  'syncclient',
  'syncng',
  'syncpersonalization',
  'syncregisterng',
  'syncrideknowledge',
  'syncuserknowledge',
  'syncusersettings',
  'railwaysystem',
  'railwayknowledge',
  'routeknowledge',
  'routeknowledgelinegroup',
  'stationknowledge',
  'locotypeknowledge',
  'trackedride',
];

const SCHEME_AND_HOST = /^(?:[A-Za-z][A-Za-z0-9+.-]*:)?\/\/[^/]*/;
const SYNC_ACTION = new RegExp(`(?:^|/)(${SYNC_CONTROLLERS.join('|')})/([A-Za-z][A-Za-z0-9]{0,63})/?$`);
const SUPPORT_REQUESTS = /\/api\/support-requests(?:\/|$)/;
const TEXT_CATALOGUE = /\/i18n\/(?:en|de)\.json$/;
const ALMANAC_DOWNLOAD = /\/api\/v1\.0\/almanac\/download\/[^/]+\/?$/;
const TRAIN_OPERATION_DATE = /\/v1\/trains\/[^/]+\/operation-dates\/[^/]+(?:\/|$)/;
const DIGITAL_ORDER_ACTIONS = [
  'take-lead',
  'resign-lead',
  'confirm-reception',
  'acknowledge',
  'mark-completed',
  'mark-uncompleted',
];

/**
 * Reduces a URL to a fixed name of the endpoint it calls. Identifiers, hosts and queries (where
 * download URLs carry the device's secret) never survive; unknown URLs become "other".
 */
export function normalizeEndpoint(url: string): string {
  const cutAt = url.search(/[?#]/);
  const path = (cutAt < 0 ? url : url.slice(0, cutAt)).replace(SCHEME_AND_HOST, '');

  const sync = SYNC_ACTION.exec(path);
  if (sync !== null) {
    return `${sync[1]}/${sync[2]}`;
  }
  if (SUPPORT_REQUESTS.test(path)) {
    if (path.endsWith('/active')) {
      return '/api/support-requests/active';
    }
    return path.endsWith('/end') ? '/api/support-requests/:id/end' : '/api/support-requests';
  }
  if (TEXT_CATALOGUE.test(path)) {
    return '/i18n/:language.json';
  }
  if (ALMANAC_DOWNLOAD.test(path)) {
    return '/api/v1.0/almanac/download/:id';
  }
  if (TRAIN_OPERATION_DATE.test(path)) {
    const action = DIGITAL_ORDER_ACTIONS.find((name) => path.endsWith(`/${name}`));
    if (action !== undefined) {
      return `dop/${action}`;
    }
    return path.includes('/digital-order-lists/') ? 'dop/digital-order-lists' : 'dop/train-operation-date';
  }
  return 'other';
}
