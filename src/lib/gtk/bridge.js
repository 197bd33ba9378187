// Page globals of the host, defined before any client script runs (top frame of the own
// scheme only). The host replaces the two placeholders when it builds the script.
(() => {
  'use strict';
  const token = '@@BRIDGE_TOKEN@@';
  const assetOrigin = '@@ASSET_ORIGIN@@';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tamorlink;
  if (!handler) return;
  // Bound now, so later page code cannot swap the channel under us.
  const post = handler.postMessage.bind(handler);
  const send = window.fetch.bind(window);
  // The host's web process extension, when loaded, puts a direct channel here for us alone.
  const directCall = typeof window.__hostCall === 'function' ? window.__hostCall : null;
  delete window.__hostCall;

  const callbacks = new Map();
  let nextCallbackId = Math.floor(Math.random() * 0x7fffffff) + 1;
  const listeners = new Map(); // "event\u0000eventId" -> callback id

  function transformCallback(callback, once = false) {
    const id = nextCallbackId++;
    callbacks.set(id, { callback, once });
    return id;
  }
  function unregisterCallback(id) {
    callbacks.delete(id);
  }
  // The host hands the argument over as JSON text.
  function runCallback(id, argumentJson) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.callback(JSON.parse(argumentJson));
  }

  // Byte data travels as plain number lists, as the command sets expect.
  function encodeArgs(value) {
    return JSON.stringify(value === undefined ? {} : value, (_key, v) => {
      if (v instanceof ArrayBuffer) return Array.from(new Uint8Array(v));
      if (ArrayBuffer.isView(v)) return Array.from(new Uint8Array(v.buffer, v.byteOffset, v.byteLength));
      return v;
    });
  }
  function decodeBytes(base64) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes.buffer;
  }

  const isBytes = (v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v);
  const asBytes = (v) => (v instanceof ArrayBuffer ? new Uint8Array(v) : new Uint8Array(v.buffer, v.byteOffset, v.byteLength));
  // The sets that touch no window and no event take the extension's channel when it is there;
  // the others keep the script messages, whose answers reach the page in order with the host's
  // events (the channel's answers may overtake them).
  const directSets = /^plugin:(app|path|fs|http|sql|resources)\|/;
  // Commands whose answer is bytes: fetched raw instead of as base64 text.
  const bytesResult = new Set(['plugin:http|fetch_read_body', 'plugin:fs|read_file', 'plugin:fs|read']);

  // Through the extension's channel when it is there; without it, bytes go as the raw body of a
  // request to the own scheme.
  async function invokeRaw(cmd, args, options) {
    let body = null;
    let bodyKey = '';
    let rest = args;
    if (isBytes(args)) {
      body = asBytes(args);
      rest = {};
    } else if (args && typeof args === 'object') {
      for (const key of Object.keys(args)) {
        if (isBytes(args[key])) {
          body = asBytes(args[key]);
          bodyKey = key;
          rest = Object.assign({}, args);
          delete rest[key];
          break;
        }
      }
    }
    const headers = JSON.stringify((options && options.headers) || {});
    if (directCall) return directCall(token, cmd, encodeArgs(rest), headers, bodyKey, body);
    const response = await send('/__host_ipc/' + encodeURIComponent(cmd), {
      method: 'POST',
      body: body || new Uint8Array(0),
      cache: 'no-store',
      headers: {
        'X-Host-Token': token,
        'X-Host-Args': encodeURIComponent(encodeArgs(rest)),
        'X-Host-Headers': encodeURIComponent(headers),
        'X-Host-Binary-Key': encodeURIComponent(bodyKey),
      },
    });
    const kind = response.headers.get('X-Host-Result');
    if (kind === 'bytes') return response.arrayBuffer();
    const text = await response.text();
    if (kind === 'json') return JSON.parse(text);
    throw text;
  }

  async function invokeMessage(cmd, args, options) {
    const message = '{"token":' + JSON.stringify(token) + ',"cmd":' + JSON.stringify(cmd) +
      ',"args":' + encodeArgs(args) + (options && options.headers ? ',"headers":' + JSON.stringify(options.headers) : '') + '}';
    const reply = JSON.parse(await post(message));
    if (!reply.ok) throw reply.error;
    return 'bytes' in reply ? decodeBytes(reply.bytes) : reply.value;
  }

  async function invoke(cmd, args = {}, options = undefined) {
    cmd = String(cmd);
    const raw = (directCall !== null && directSets.test(cmd)) || bytesResult.has(cmd) || isBytes(args) ||
      (args && typeof args === 'object' && Object.keys(args).some((k) => isBytes(args[k])));
    const value = await (raw ? invokeRaw(cmd, args, options) : invokeMessage(cmd, args, options));
    if (cmd === 'plugin:event|listen' && args && typeof args.handler === 'number') {
      listeners.set(args.event + '\u0000' + value, args.handler);
    }
    return value;
  }

  function unregisterListener(event, eventId) {
    const key = event + '\u0000' + eventId;
    const id = listeners.get(key);
    if (id !== undefined) unregisterCallback(id);
    listeners.delete(key);
  }

  function convertFileSrc(path, scheme = 'asset') {
    const base = scheme === 'asset' ? assetOrigin : scheme + '://localhost';
    return base + '/' + encodeURIComponent(path);
  }

  const freeze = Object.freeze;
  const internals = freeze({
    invoke,
    transformCallback,
    unregisterCallback,
    convertFileSrc,
    __runCallback: runCallback,
    metadata: freeze({
      currentWindow: freeze({ label: 'main' }),
      currentWebview: freeze({ windowLabel: 'main', label: 'main' }),
    }),
    plugins: freeze({ path: freeze({ sep: '/', delimiter: ':' }) }),
  });
  const define = (name, value) =>
    Object.defineProperty(window, name, { value, writable: false, enumerable: false, configurable: false });
  define('isDesktopHost', true);
  define('__HOST_INTERNALS__', internals);
  define('__HOST_EVENT_PLUGIN_INTERNALS__', freeze({ unregisterListener }));
})();

// Link clicks that would open another browsing context, or take the window itself to another
// address (a link in server HTML), go to the desktop's default handler: the window keeps the
// client. Listening on the window in the bubbling phase lets the page's own handlers run first:
// a click they already prevented stays theirs.
(() => {
  'use strict';
  const internals = window.__HOST_INTERNALS__;
  if (!internals) return;
  const invoke = internals.invoke;
  const handled = new Set(['http:', 'https:', 'mailto:', 'tel:']);

  function enclosingLink(event) {
    const path = typeof event.composedPath === 'function' ? event.composedPath() : [event.target];
    for (const node of path) {
      if (node instanceof HTMLAnchorElement && node.hasAttribute('href')) return node;
    }
    return null;
  }

  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = enclosingLink(event);
    if (!link) return;
    const target = link.target.toLowerCase();
    const elsewhere = target === '_blank' || event.ctrlKey || event.shiftKey;
    // In the top document these all name the window; another name is a frame of the page.
    const leavesWindow = ['', '_self', '_top', '_parent'].includes(target) && link.origin !== location.origin;
    if (!elsewhere && !leavesWindow) return;
    if (!handled.has(link.protocol)) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: link.href }).catch(() => {});
  });
})();
