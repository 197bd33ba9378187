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
  function runCallback(id, argument) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.callback(argument);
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

  async function invoke(cmd, args = {}, options = undefined) {
    const message = '{"token":' + JSON.stringify(token) + ',"cmd":' + JSON.stringify(String(cmd)) +
      ',"args":' + encodeArgs(args) + (options && options.headers ? ',"headers":' + JSON.stringify(options.headers) : '') + '}';
    const reply = JSON.parse(await post(message));
    if (!reply.ok) throw reply.error;
    const value = 'bytes' in reply ? decodeBytes(reply.bytes) : reply.value;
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
