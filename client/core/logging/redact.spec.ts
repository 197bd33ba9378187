import { describe, expect, it } from 'vitest';

import { redactStack, redactText } from './redact';

const megabyte = 1024 * 1024;

describe('redactText', () => {
  it.each([
    ['plain text stays', 'Could not init store', 'Could not init store'],
    ['JSON failure anywhere', 'x: Unexpected end of JSON input at line 3', 'Response JSON could not be parsed.'],
    ['JSON failure, other engine', 'JSON.parse: unexpected character', 'Response JSON could not be parsed.'],
    ['JSON failure, position', "Unexpected token '<' in JSON at position 0", 'Response JSON could not be parsed.'],
    ['JSON failure, not valid', '"<html>" is not valid JSON', 'Response JSON could not be parsed.'],
    ['URL with query', 'GET https://sync.example.com/a/b?syncSecret=abc failed', 'GET [url] failed'],
    ['URL schemes of the page', 'tamorlink://localhost/x and asset://localhost/data/1', '[url] and [url]'],
    ['URL ends at a bracket', '(see file:///C:/x.pdf) [HTTP://h/p]', '(see [url]) [[url]]'],
    ['scheme inside a word stays', 'xhttps://h', 'xhttps://h'],
    ['query remnant of a relative URL', 'fetch /api/x?syncSecret=abc&p=1 done', 'fetch /api/x done'],
    ['fragment remnant', 'go to page#top now', 'go to page now'],
    ['password assignment', 'password=abc;x', 'password=[redacted];x'],
    ['form body with the device secret', 'body syncSecret=abc&deviceIdCode=7', 'body syncSecret=[redacted]'],
    ['quoted names and values', '{"password":"a b","syncSecret": \'c\'}', '{"password":[redacted],"syncSecret": [redacted]}'],
    ['JSON escaped in a string', 'body "{\\"syncSecret\\":\\"a b\\",\\"id\\":1}"', 'body "{\\"syncSecret\\":[redacted],\\"id\\":1}"'],
    ['JSON escaped twice', '{\\\\\\"password\\\\\\": \\\\\\"x\\\\\\"}', '{\\\\\\"password\\\\\\": [redacted]}'],
    ['quoted pair in a list', 'fields [["syncSecret","abc"],[\'deviceIdCode\', \'7\']]', 'fields [["syncSecret",[redacted]],[\'deviceIdCode\', \'7\']]'],
    ['pair quoted by single quotes', "['password' , 'p w']", "['password' , [redacted]]"],
    ['name followed by a comma in prose stays', 'no syncSecret, retrying', 'no syncSecret, retrying'],
    ['URL-encoded sign', 'form syncSecret%3Dabc%26deviceIdCode%3D7 sent', 'form syncSecret%3D[redacted] sent'],
    ['URL-encoded colon, lower case', 'token%3aabc', 'token%3a[redacted]'],
    ['backslash before a bare name', 'x\\syncSecret=abc', 'x\\syncSecret=[redacted]'],
    ['registration password variants', 'registration_password: x, registrationPassword=y', 'registration_password: [redacted], registrationPassword=[redacted]'],
    ['session id and tokens', 'session-id=1 access_token=2 refresh-token=3 apiKey=4', 'session-id=[redacted] access_token=[redacted] refresh-token=[redacted] apiKey=[redacted]'],
    ['name after underscore still counts', 'api_token=zzz', 'api_token=[redacted]'],
    ['name inside a word stays', 'mypassword=abc passwords=1', 'mypassword=abc passwords=1'],
    ['authorization with bearer', 'Authorization: Bearer abc.def', 'Authorization: [redacted]'],
    ['value ends at comma, brace, ampersand', '{cookie=a,b} secret=c}', '{cookie=[redacted],b} secret=[redacted]}'],
    ['bare bearer value, dotted token', 'sent bearer eyJ0eXAi.x-y_z~= now', 'sent [authorization] now'],
    ['basic value', 'BASIC dXNlcjpwYXNz', '[authorization]'],
    ['e-mail', 'user anna.m+tl@rail-ops.example.de logged in', 'user [email] logged in'],
    ['at sign without domain stays', 'a@b and @home', 'a@b and @home'],
    ['absolute unix path', 'open /home/anna/docs/x y failed', 'open [path]'],
    ['absolute path ends at quote', 'read "/var/lib/a" ok', 'read "[path]" ok'],
    ['windows path', 'C:\\Users\\anna\\x.txt missing', '[path]'],
    ['document name, relative', 'data/2024/Fahrplan.PDF missing', '[path] missing'],
    ['document name, dotted start', 'copy ../x/y.docx and ./z.sqlite3', 'copy [path] and [path]'],
    ['document name, umlaut word', 'Änderungen/Übersicht.pdf', '[path]'],
    ['document name ends at last extension', 'a/b.zip,c.csv-old', '[path]-old'],
    ['word start inside a run', 'abc.def/x.xlsx', 'abc.[path]'],
    ['bare file name stays', 'report.pdf is ready', 'report.pdf is ready'],
  ])('%s', (_case, input, expected) => {
    expect(redactText(input)).toBe(expected);
  });

  it('cuts the result to 1,024 characters', () => {
    expect(redactText('a'.repeat(5000))).toBe('a'.repeat(1024));
  });

  it('only looks at the first 8,192 characters', () => {
    // The secret beyond the scanned part is never seen, because it is never kept either.
    const text = `${'a '.repeat(4096)}password=abc`;
    expect(redactText(text)).toBe('a '.repeat(512));
  });

  it('does not split a surrogate pair when cutting', () => {
    expect(redactText(`${'a'.repeat(1023)}😀`)).toBe('a'.repeat(1023));
  });

  // Each input makes a naive pattern rescan the rest of the text from many positions.
  const fill = (unit: string, prefix = '') => prefix + unit.repeat(Math.ceil((megabyte - prefix.length) / unit.length));
  it.each([
    ['word run', fill('a'), 'a'.repeat(1024)],
    ['slashes without extension', fill('/a'), '/a'.repeat(512)],
    ['extension then slashes', fill('/a', '/x.pdf'), `[path]${'/a'.repeat(509)}`],
    ['local parts without domain', fill(`${'a'.repeat(100)}@!`), fill(`${'a'.repeat(100)}@!`).slice(0, 1024)],
    ['many at signs', fill('a@'), 'a@'.repeat(512)],
    ['dotted domain without letters', fill('1.', 'a@'), fill('1.', 'a@').slice(0, 1024)],
    ['secret names with open quotes', fill('password= "'), 'password= [redacted]'.repeat(60).slice(0, 1024)],
    ['blanks after names', fill(`token${' '.repeat(20)}`), fill(`token${' '.repeat(20)}`).slice(0, 1024)],
    ['bearer and blanks', fill(`bearer${' '.repeat(20)}!`), fill(`bearer${' '.repeat(20)}!`).slice(0, 1024)],
    ['scheme-like prefixes', fill('http:/'), fill('http:/').slice(0, 1024)],
    ['absolute path prefixes', fill('/home/'), '[path]'],
    ['backslashes', fill('\\'), fill('\\').slice(0, 1024)],
    ['backslashes before quotes', fill('\\\\\\"'), fill('\\\\\\"').slice(0, 1024)],
    ['quoted names, commas, no quoted value', fill('"secret" , x'), fill('"secret" , x').slice(0, 1024)],
  ])('finishes on a 1 MB adversarial input: %s', (_case, input, expected) => {
    expect(input.length).toBeGreaterThanOrEqual(megabyte);
    expect(redactText(input)).toBe(expected);
  });
});

describe('redactStack', () => {
  it.each([
    [
      'keeps frames, drops other lines',
      'TypeError: x is undefined\n    at load (https://app.local/main.js:10:5)\nsome note\n    at https://app.local/chunk.js:3',
      '    at load (https://app.local/main.js:10:5)\n    at https://app.local/chunk.js:3',
    ],
    ['frame of the @ form', 'load@tamorlink://localhost/main.js:1:2', 'load@tamorlink://localhost/main.js:1:2'],
    ['user name in a URL', 'at f (https://anna@app.local/main.js:1:2)', 'at f (https://app.local/main.js:1:2)'],
    ['query and fragment', 'at f (https://app.local/main.js?v=1:2#x:10:5)', 'at f (https://app.local/main.js:10:5)'],
    ['secret assignment', 'at token=abc (main.js:1:2)', 'at token=[redacted] (main.js:1:2)'],
    ['directory of an absolute path', 'at f (/home/anna/app/dist/main.js:1:2)', 'at f (main.js:1:2)'],
    ['windows directory', 'at C:\\Users\\anna\\app\\main.js:7:1', 'at main.js:7:1'],
    ['@ after the location does not make a frame', 'see main.js:1 for mail@x', undefined],
    ['no frames at all', 'Error: boom', undefined],
    ['carriage returns are trimmed', 'at f (a.js:1:2)\r\nat g (b.js:3:4)\r', 'at f (a.js:1:2)\nat g (b.js:3:4)'],
  ])('%s', (_case, input, expected) => {
    expect(redactStack(input)).toBe(expected);
  });

  it('keeps at most 32 lines', () => {
    const stack = Array.from({ length: 40 }, (_, i) => `at f${i} (a.js:${i}:1)`).join('\n');

    expect(redactStack(stack)?.split('\n')).toHaveLength(32);
  });

  it('cuts to 4,096 characters', () => {
    const stack = Array.from({ length: 32 }, (_, i) => `at ${'f'.repeat(200)}${i} (a.js:1:1)`).join('\n');

    expect(redactStack(stack)).toHaveLength(4096);
  });

  const lines = (line: string) => `${line}\n`.repeat(Math.ceil(megabyte / (line.length + 1)));
  it.each([
    ['frames of colons', lines(`at ${':1'.repeat(4000)}`), lines(`at ${':1'.repeat(4000)}`).slice(0, 4096)],
    ['frames of blanks', lines(`${' '.repeat(8000)}at f (a.js:1:1)`), ' '.repeat(4096)],
    ['frames with deep paths', lines(`at f (/home/${'a/'.repeat(4000)}x.js:1:1)`), Array(32).fill('at f (x.js:1:1)').join('\n')],
    ['one line beyond any frame', ':1'.repeat(megabyte / 2), undefined],
  ])('finishes on a 1 MB adversarial stack: %s', (_case, input, expected) => {
    expect(redactStack(input)).toBe(expected);
  });
});
