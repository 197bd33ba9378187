import { describe, expect, it } from 'vitest';

import { normalizeEndpoint } from './normalize-endpoint';

const backend = 'https://sync.example.com/capsules/syncmanager/backend';

describe('normalizeEndpoint', () => {
  it.each([
    [`${backend}/syncng/getTickerMessages?syncSecret=abc&x=1`, 'syncng/getTickerMessages'],
    [`${backend}/clientsync/downloadFile/#frag`, 'clientsync/downloadFile'],
    ['formclientsync/submitForm', 'formclientsync/submitForm'],
    [`${backend}/routeknowledgelinegroup/list`, 'routeknowledgelinegroup/list'],
    [`${backend}/routeknowledge/list`, 'routeknowledge/list'],
    [`${backend}/syncng/get-ticker`, 'other'],
    [`${backend}/syncng/1abc`, 'other'],
    [`${backend}/syncng/a${'b'.repeat(63)}`, `syncng/a${'b'.repeat(63)}`],
    [`${backend}/syncng/a${'b'.repeat(64)}`, 'other'],
    [`${backend}/xsyncng/getTickerMessages`, 'other'],
    [`${backend}/syncng/getTickerMessages/extra`, 'other'],
    ['https://support.example.com/api/support-requests', '/api/support-requests'],
    ['https://support.example.com/api/support-requests/', '/api/support-requests'],
    ['https://support.example.com/api/support-requests/active', '/api/support-requests/active'],
    ['https://support.example.com/api/support-requests/7f3a/end?token=x', '/api/support-requests/:id/end'],
    ['https://support.example.com/api/support-requests/7f3a', '/api/support-requests'],
    ['https://support.example.com/api/support-requestsx', 'other'],
    ['tamorlink://localhost/assets/i18n/de.json', '/i18n/:language.json'],
    ['/assets/i18n/fr.json', 'other'],
    ['https://h/api/v1.0/almanac/download/abc123/', '/api/v1.0/almanac/download/:id'],
    ['https://h/api/v1.0/almanac/download/abc/def', 'other'],
    ['https://vlb.example.com/v1/trains/4711/operation-dates/2024-05-01/take-lead', 'dop/take-lead'],
    ['https://vlb.example.com/v1/trains/4711/operation-dates/2024-05-01/digital-order-lists/9/mark-uncompleted', 'dop/mark-uncompleted'],
    ['https://vlb.example.com/v1/trains/4711/operation-dates/2024-05-01/digital-order-lists/9', 'dop/digital-order-lists'],
    ['https://vlb.example.com/v1/trains/4711/operation-dates/2024-05-01', 'dop/train-operation-date'],
    ['https://vlb.example.com/v1/trains/4711/operation-dates/', 'other'],
    ['https://h/data/c0ffee?syncSecret=abc', 'other'],
    ['', 'other'],
  ])('%s → %s', (url, expected) => {
    expect(normalizeEndpoint(url)).toBe(expected);
  });
});
