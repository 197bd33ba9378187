// Every pattern here runs on text that may come from outside (server replies, URLs, error
// messages), so each is written to run in linear time: no nested or overlapping quantifiers
// over the same characters, and starts anchored so a failed attempt is not retried inside a run.

const JSON_FAILURE_MARKERS = ['is not valid JSON', 'Unexpected end of JSON input', 'JSON.parse:', 'in JSON at position'];
const JSON_FAILURE_TEXT = 'Response JSON could not be parsed.';

const MAX_SCANNED = 8192;
const MAX_KEPT = 1024;
const MAX_STACK_LINES = 32;
const MAX_STACK = 4096;

// `tamorlink` is the page's own scheme, `asset` the one serving stored documents.
const URL_SCHEMES = 'https?|file|capacitor|tamorlink|asset';
const URL_PATTERN = new RegExp(`\\b(?:${URL_SCHEMES}):\\/\\/[^\\s"')\\]]*`, 'gi');
const QUERY_REMNANT = /[?&#][^\s"'\])]*/g;

const SECRET_NAMES = [
  'registration[_-]?password',
  'passwordhash',
  'password',
  'sync[_-]?secret',
  'session[_-]?id',
  'authorization',
  'access[_-]?token',
  'refresh[_-]?token',
  'api[_-]?key',
  'token',
  'signature',
  'cookie',
  'secret',
].join('|');
// A name counts after anything but a letter or digit, so `api_token` and `x-secret` are caught too.
// Also JSON inside a string (`\"syncSecret\":\"…\"`, the backslash run taken from its start
// only), a quoted pair in a list (`["syncSecret","…"]`) and a URL-encoded sign (`syncSecret%3D…`).
const SECRET_ASSIGNMENT = new RegExp(
  `((?<!\\\\)\\\\+["']|["']?)(?<![A-Za-z0-9])(${SECRET_NAMES})\\1` +
    `(\\s*(?:[:=]|%3[AaDd])\\s*|(?<=["'])\\s*,\\s*(?=\\\\*["']))` +
    `(?:"[^"]*"|'[^']*'|\\\\+"[^"]*"|(?:bearer|basic)\\s+[^\\s,;&}]+|[^\\s,;&}]+)`,
  'gi',
);
// Also dots and tildes: a bearer token is often a JWT, whose later parts are the sensitive ones.
const AUTHORIZATION_VALUE = /\b(?:bearer|basic)\s+[A-Za-z0-9+/=_.~-]+/gi;
// The look-behind starts an address only at the beginning of its run, which keeps the scan linear.
const EMAIL = /(?<![\w.+-])[\w.+-]+@[\w.-]+\.[A-Za-z]{2,}/g;
const ABSOLUTE_PATH_START = '(?:\\b[A-Za-z]:[\\\\/]|\\/(?:Users|home|private|var|tmp|data|storage|mnt)\\/)';
const ABSOLUTE_PATH = new RegExp(`${ABSOLUTE_PATH_START}[^\\r\\n"'()]*`, 'g');

const DOCUMENT_RUN = /[^\s"'()]+/g;
const DOCUMENT_EXTENSION = /\.(?:pdf|docx?|sqlite3?|zip|csv|xlsx|download)(?![A-Za-z0-9])/gi;
const WORD_CHARACTER = /[\p{L}\p{N}_-]/u;

const FRAME_LOCATION = /:\d+(?::\d+)?\)?$/;
const FRAME_START = /^\s*at /;
const URL_USER = new RegExp(`\\b((?:https?|capacitor|tamorlink|asset):\\/\\/)[^\\/\\s@]*@`, 'gi');
const LOCATION_QUERY = /[?#][^\s()]*/g;
const PATH_DIRECTORIES = new RegExp(`${ABSOLUTE_PATH_START}(?:[^\\s"'()\\\\/]*[\\\\/])*`, 'g');

/** Cuts to at most `max` UTF-16 units without splitting a surrogate pair. */
function cut(text: string, max: number): string {
  if (text.length <= max) {
    return text;
  }
  const last = text.charCodeAt(max - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? max - 1 : max);
}

/** Masks the values of secret assignments only ("syncSecret=[redacted]"), keeping the rest as it is. */
export function redactSecretAssignments(text: string): string {
  return text.replace(SECRET_ASSIGNMENT, (_match, quote: string, name: string, sign: string) => {
    return `${quote}${name}${quote}${sign}[redacted]`;
  });
}

/** Where a document name may start in `run`, with its leading part ending at or before `limit`. */
function documentStart(run: string, limit: number): number {
  for (let i = 0; i < limit; i++) {
    const c = run[i];
    if (c === '/') {
      return i;
    }
    if ((run.startsWith('./', i) && i + 2 <= limit) || (run.startsWith('../', i) && i + 3 <= limit)) {
      return i;
    }
    if (WORD_CHARACTER.test(c) && (i === 0 || !WORD_CHARACTER.test(run[i - 1]))) {
      let end = i + 1;
      while (end < run.length && WORD_CHARACTER.test(run[end])) {
        end++;
      }
      if ((run[end] === '/' || run[end] === '\\') && end + 1 <= limit) {
        return i;
      }
      i = end - 1;
    }
  }
  return -1;
}

// Done by hand: as a single pattern this needs a greedy body followed by an extension, which
// rescans the rest of a long run from every slash in it.
function redactDocumentNames(text: string): string {
  return text.replace(DOCUMENT_RUN, (run) => {
    let lastDot = -1;
    let lastEnd = -1;
    for (const match of run.matchAll(DOCUMENT_EXTENSION)) {
      lastDot = match.index;
      lastEnd = match.index + match[0].length;
    }
    const start = lastDot < 0 ? -1 : documentStart(run, lastDot);
    return start < 0 ? run : `${run.slice(0, start)}[path]${run.slice(lastEnd)}`;
  });
}

/**
 * Removes what could identify people, credentials or documents from a text bound for the
 * remote log: URLs, query strings, secret assignments, authorization values, e-mail addresses,
 * absolute paths and document names.
 */
export function redactText(text: string): string {
  if (JSON_FAILURE_MARKERS.some((marker) => text.includes(marker))) {
    return JSON_FAILURE_TEXT;
  }
  let result = cut(text, MAX_SCANNED);
  result = result.replace(URL_PATTERN, '[url]');
  result = result.replace(QUERY_REMNANT, '');
  result = redactSecretAssignments(result);
  result = result.replace(AUTHORIZATION_VALUE, '[authorization]');
  result = result.replace(EMAIL, '[email]');
  result = result.replace(ABSOLUTE_PATH, '[path]');
  result = redactDocumentNames(result);
  return cut(result, MAX_KEPT);
}

function firstLines(text: string, count: number): string[] {
  const lines: string[] = [];
  let from = 0;
  while (lines.length < count && from <= text.length) {
    const end = text.indexOf('\n', from);
    lines.push(text.slice(from, end < 0 ? text.length : end));
    if (end < 0) {
      break;
    }
    from = end + 1;
  }
  return lines;
}

function redactFrame(line: string, locationIndex: number): string {
  let head = line.slice(0, locationIndex);
  head = head.replace(URL_USER, '$1');
  head = head.replace(LOCATION_QUERY, '');
  head = redactSecretAssignments(head);
  head = head.replace(PATH_DIRECTORIES, '');
  return head + line.slice(locationIndex);
}

/**
 * Keeps only the frames of a stack trace, with user names, queries, secrets and directories
 * taken out, so the file name and position remain. Undefined when nothing is left.
 */
export function redactStack(stack: string): string | undefined {
  const kept: string[] = [];
  for (const raw of firstLines(stack, MAX_STACK_LINES)) {
    const line = raw.trimEnd();
    // A real frame is never this long; skipping keeps the scan bounded.
    if (line.length > MAX_SCANNED) {
      continue;
    }
    const location = FRAME_LOCATION.exec(line);
    if (location === null) {
      continue;
    }
    const at = line.indexOf('@');
    if (FRAME_START.test(line) || (at >= 0 && at < location.index)) {
      kept.push(redactFrame(line, location.index));
    }
  }
  const result = cut(kept.join('\n'), MAX_STACK);
  return result === '' ? undefined : result;
}
