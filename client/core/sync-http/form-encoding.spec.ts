import { describe, expect, it } from 'vitest';

import { encodeForm, encodeFormComponent } from './form-encoding';

describe('encodeFormComponent', () => {
  it.each([
    { text: 'a b+c/d', sent: 'a%20b%2Bc/d' },
    { text: '@:$,;=?/', sent: '@:$,;=?/' },
    { text: "AZaz09-_.!~*'()", sent: "AZaz09-_.!~*'()" },
    { text: '&#%[]{}"<>\\^`|', sent: '%26%23%25%5B%5D%7B%7D%22%3C%3E%5C%5E%60%7C' },
    // An escape that was in the text stays escaped; only the encoder's own escapes are put back.
    { text: '100%3A', sent: '100%253A' },
    { text: 'Zürich Äß', sent: 'Z%C3%BCrich%20%C3%84%C3%9F' },
    { text: '€ 🚆', sent: '%E2%82%AC%20%F0%9F%9A%86' },
    { text: 'line\nnext\ttab', sent: 'line%0Anext%09tab' },
    { text: 'lone \uD800 half', sent: 'lone%20%EF%BF%BD%20half' },
    { text: '', sent: '' },
  ])('sends $text as $sent', ({ text, sent }) => {
    expect(encodeFormComponent(text)).toBe(sent);
  });
});

describe('encodeForm', () => {
  it.each([
    {
      name: 'pairs in caller order, keys encoded like values',
      fields: { syncSecret: 's/1', 'device id': 'a b', version: '1.1.2' },
      body: 'syncSecret=s/1&device%20id=a%20b&version=1.1.2',
    },
    {
      name: 'a list and a record as JSON text in one field',
      fields: { formsIds: [3, 'x y'], additionalDeviceInformation: { os: 'Linux', w: 1400 } },
      body: 'formsIds=%5B3,%22x%20y%22%5D&additionalDeviceInformation=%7B%22os%22:%22Linux%22,%22w%22:1400%7D',
    },
    {
      name: 'numbers and booleans as text, missing values empty',
      fields: { count: 0, on: false, none: null, unset: undefined },
      body: 'count=0&on=false&none=&unset=',
    },
    {
      name: 'a repeated key: its last value in its first place',
      fields: [
        ['a', '1'],
        ['b', '2'],
        ['a', '3'],
      ] as [string, string][],
      body: 'a=3&b=2',
    },
    {
      name: 'a map keeps numeric-looking keys where they were set',
      fields: new Map<string, unknown>([
        ['z', 'last?'],
        ['10', 'ten'],
        ['2', 'two'],
      ]),
      body: 'z=last?&10=ten&2=two',
    },
    { name: 'no fields', fields: {}, body: '' },
  ])('$name', ({ fields, body }) => {
    expect(encodeForm(fields)).toBe(body);
  });
});
