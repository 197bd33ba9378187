// An in-memory stand-in for the desktop host's page globals, for client tests. It answers the
// commands the client uses the way the real host does, with the host's own failure texts, and
// lets a test script any other reply.
import type { HostInternals } from '../core/host-globals';
import { FakeHttp } from './fake-http';
import { FakeSql } from './fake-sql';

const TO_FILE = 'plugin:http|fetch_read_body_to_file';

interface FakeHead {
  readonly status: number;
  readonly headers: [string, string][];
  readonly rid: number;
}

/** The length check the host makes of a body it writes whole: a plain count, never for an encoded body. */
function promisedLength(headers: readonly (readonly [string, string])[]): { expectedBytes?: number } {
  if (headers.some(([name]) => name.toLowerCase() === 'content-encoding')) return {};
  const length = headers.find(([name]) => name.toLowerCase() === 'content-length')?.[1];
  return length !== undefined && /^\s*\d+\s*$/.test(length) && Number.isSafeInteger(Number(length)) ? { expectedBytes: Number(length) } : {};
}

// Failures of the body-to-file transfer that leave the body unread.
const leftUnread = (text: string) =>
  ['failed to open file at path: ', 'forbidden path: ', 'unsupported base directory', 'invalid args '].some((start) => text.startsWith(start));

export const FAKE_APP_DATA = '/home/crew/.local/share/de.tamor.TamorLink';
const APP_DATA_DIRECTORY = 14;

export type HostArgs = Record<string, unknown>;

/** A scripted reply; `builtIn` runs the fake's own handling of the command. */
export type HostReply = (args: HostArgs, builtIn: () => Promise<unknown>) => unknown;

export interface HostCall {
  readonly command: string;
  readonly args: HostArgs;
}

// What the main window may call; everything else is refused as the host's permission list does.
const PERMITTED: Record<string, readonly string[]> = {
  app: ['bundle_type', 'framework_version', 'identifier', 'name', 'register_listener', 'remove_listener', 'version'],
  event: ['emit', 'emit_to', 'listen', 'unlisten'],
  path: ['basename', 'dirname', 'extname', 'is_absolute', 'join', 'normalize', 'resolve', 'resolve_directory'],
  resources: ['close'],
  window: ['close', 'destroy', 'inner_size', 'is_fullscreen', 'set_fullscreen', 'title'],
  'device-info': ['get_battery_info'],
  sql: ['close', 'execute', 'load', 'select'],
  opener: ['open_url', 'reveal_item_in_dir'],
  http: ['fetch', 'fetch_cancel', 'fetch_cancel_body', 'fetch_read_body', 'fetch_read_body_to_file', 'fetch_send'],
  fs: ['copy_file', 'exists', 'lstat', 'mkdir', 'open', 'read_dir', 'remove', 'rename', 'stat', 'write', 'write_text_file'],
};
const OWN_COMMANDS = [
  'acknowledge_locations',
  'can_open_file_with',
  'check_location_access',
  'get_current_location',
  'get_pending_locations',
  'open_local_file_with',
  'open_location_settings',
  'request_location_access',
  'start_location_stream',
  'stop_location_stream',
];

function permittedCommands(): Set<string> {
  const names = new Set(OWN_COMMANDS);
  for (const [set, commands] of Object.entries(PERMITTED)) {
    for (const command of commands) names.add(`plugin:${set}|${command}`);
  }
  return names;
}

type Node = { kind: 'dir' } | { kind: 'file'; content: string | Uint8Array } | { kind: 'symlink'; target: string };

const asBytes = (content: string | Uint8Array) =>
  typeof content === 'string' ? new TextEncoder().encode(content) : content;

/** Normalises an absolute path: no ".", no "..", no doubled or trailing separators. */
function normalize(path: string): string {
  const out: string[] = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') out.pop();
    else out.push(part);
  }
  return '/' + out.join('/');
}

const within = (path: string, folder: string) => path === folder || path.startsWith(folder + '/');

/** The application data folder and what is in it. Paths are relative to the folder. */
export class FakeFileSystem {
  private readonly nodes = new Map<string, Node>();

  constructor(readonly root: string) {}

  /** Creates the folder itself (it does not exist until something is put into it). */
  createRoot(): this {
    this.nodes.set(this.root, { kind: 'dir' });
    return this;
  }

  writeFile(relative: string, content: string | Uint8Array = ''): this {
    const path = this.absolute(relative);
    this.makeParents(path);
    this.nodes.set(path, { kind: 'file', content });
    return this;
  }

  mkdir(relative: string): this {
    const path = this.absolute(relative);
    this.makeParents(path);
    this.nodes.set(path, { kind: 'dir' });
    return this;
  }

  symlink(relative: string, target: string): this {
    const path = this.absolute(relative);
    this.makeParents(path);
    this.nodes.set(path, { kind: 'symlink', target });
    return this;
  }

  readFile(relative: string): string | undefined {
    const node = this.nodes.get(this.absolute(relative));
    if (node?.kind !== 'file') return undefined;
    return typeof node.content === 'string' ? node.content : new TextDecoder().decode(node.content);
  }

  readBytes(relative: string): Uint8Array | undefined {
    const node = this.nodes.get(this.absolute(relative));
    return node?.kind === 'file' ? asBytes(node.content) : undefined;
  }

  /** Every entry below the folder, relative and sorted, folders marked with a trailing "/". */
  list(): string[] {
    return [...this.nodes.entries()]
      .filter(([path]) => path !== this.root && within(path, this.root))
      .map(([path, node]) => path.slice(this.root.length + 1) + (node.kind === 'dir' ? '/' : ''))
      .sort();
  }

  rootExists(): boolean {
    return this.nodes.has(this.root);
  }

  absolute(relative: string): string {
    return normalize(`${this.root}/${relative}`);
  }

  node(path: string): Node | undefined {
    return this.nodes.get(path);
  }

  set(path: string, node: Node): void {
    this.nodes.set(path, node);
  }

  delete(path: string): void {
    this.nodes.delete(path);
  }

  children(path: string): string[] {
    return [...this.nodes.keys()].filter((p) => p !== path && within(p, path) && !p.slice(path.length + 1).includes('/'));
  }

  descendants(path: string): string[] {
    return [...this.nodes.keys()].filter((p) => p !== path && within(p, path));
  }

  private makeParents(path: string): void {
    for (let parent = path.slice(0, path.lastIndexOf('/')); within(parent, this.root); ) {
      if (!this.nodes.has(parent)) this.nodes.set(parent, { kind: 'dir' });
      if (parent === this.root) break;
      parent = parent.slice(0, parent.lastIndexOf('/'));
    }
  }
}

/** The host's own texts for a refused or malformed call. */
export const hostTexts = {
  notAllowed: (command: string) => `Command ${command} not allowed by ACL`,
  notFound: (command: string) => `Command ${command} not found`,
  missingKey: (command: string, key: string) =>
    `invalid args \`${key}\` for command \`${command}\`: command ${command} missing required key ${key}`,
  invalidArgs: (command: string, key: string, reason: string) =>
    `invalid args \`${key}\` for command \`${command}\`: ${reason}`,
  forbiddenPath: (path: string) => `forbidden path: ${path}`,
  urlNotAllowed: (url: string) => `url not allowed on the configured scope: ${url}`,
  databaseNotLoaded: (key: string) => `database ${key} not loaded`,
};

const osError = {
  missing: 'No such file or directory',
  notEmpty: 'Directory not empty',
  exists: 'File exists',
};

/**
 * Install with `FakeHost.install()` before the code under test reads the globals, and
 * `uninstall()` after the test.
 */
export class FakeHost {
  readonly files = new FakeFileSystem(FAKE_APP_DATA);
  readonly calls: HostCall[] = [];
  readonly openedUrls: string[] = [];
  app = { name: 'TamorLink', version: '1.1.2', identifier: 'de.tamor.TamorLink' };
  fullscreen = true;
  destroyed = false;

  /** Files the page has open for writing, by resource id. */
  readonly openFiles = new Map<number, string>();
  private readonly permitted = permittedCommands();
  private readonly scripted = new Map<string, HostReply>();
  private readonly callbacks = new Map<number, { callback: (value: unknown) => void; once: boolean }>();
  private readonly listeners = new Map<number, { event: string; handler: number }>();
  private nextId = 1;
  /** The HTTP command set: script its answers with `http.reply()`. */
  readonly http = new FakeHttp(() => this.nextId++);
  /** The database set, on real SQLite files of `files`. */
  readonly sql = new FakeSql(this.files);

  static install(): FakeHost {
    const host = new FakeHost();
    globalThis.isDesktopHost = true;
    globalThis.__HOST_INTERNALS__ = host.internals();
    globalThis.__HOST_EVENT_PLUGIN_INTERNALS__ = {
      unregisterListener: (event, eventId) => host.dropListener(event, eventId),
    };
    return host;
  }

  uninstall(): void {
    delete globalThis.isDesktopHost;
    delete globalThis.__HOST_INTERNALS__;
    delete globalThis.__HOST_EVENT_PLUGIN_INTERNALS__;
  }

  /** Takes a command off the permission list. */
  deny(command: string): this {
    this.permitted.delete(command);
    return this;
  }

  /** Answers a command with a value or a function of its arguments; a thrown text is the failure. */
  reply(command: string, reply: HostReply | unknown): this {
    this.permitted.add(command);
    this.scripted.set(command, typeof reply === 'function' ? (reply as HostReply) : () => reply);
    return this;
  }

  /** Fails a command with the given text whenever `when` holds for its arguments. */
  fail(command: string, text: string, when: (args: HostArgs) => boolean = () => true): this {
    return this.reply(command, (args: HostArgs, builtIn: () => Promise<unknown>) => {
      if (when(args)) throw text;
      return builtIn();
    });
  }

  callsOf(command: string): HostArgs[] {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }

  /** Sends a host event to every page listener of that name. */
  emit(event: string, payload: unknown): void {
    for (const [id, listener] of this.listeners) {
      if (listener.event === event) this.runCallback(listener.handler, { event, id, payload });
    }
  }

  async invoke<T>(command: string, rawArgs: object = {}): Promise<T> {
    // Arguments travel as JSON: what does not survive that does not reach the host. A top-level
    // byte member travels apart, as the bridge's byte path carries it.
    const bytesKey = Object.keys(rawArgs ?? {}).find((key) => ArrayBuffer.isView((rawArgs as HostArgs)[key]));
    const args = JSON.parse(JSON.stringify(rawArgs ?? {})) as HostArgs;
    if (bytesKey !== undefined) {
      const view = (rawArgs as HostArgs)[bytesKey] as ArrayBufferView;
      args[bytesKey] = new Uint8Array(view.buffer, view.byteOffset, view.byteLength).slice();
    }
    this.calls.push({ command, args });
    await Promise.resolve();
    if (!this.permitted.has(command)) throw hostTexts.notAllowed(command);
    const builtIn = async () => this.builtIn(command, args);
    const scripted = this.scripted.get(command);
    return (await (scripted ? scripted(args, builtIn) : builtIn())) as T;
  }

  private internals(): HostInternals {
    return {
      invoke: (command, args) => this.invoke(command, args),
      transformCallback: (callback, once = false) => {
        const id = this.nextId++;
        this.callbacks.set(id, { callback: callback as (value: unknown) => void, once });
        return id;
      },
      unregisterCallback: (id) => this.callbacks.delete(id),
      convertFileSrc: (path, protocol = 'asset') => `${protocol}://localhost/${encodeURIComponent(path)}`,
      metadata: { currentWindow: { label: 'main' }, currentWebview: { label: 'main' } },
      plugins: { path: { sep: '/', delimiter: ':' } },
    };
  }

  private runCallback(id: number, value: unknown): void {
    const entry = this.callbacks.get(id);
    if (!entry) return;
    if (entry.once) this.callbacks.delete(id);
    entry.callback(value);
  }

  private dropListener(event: string, eventId: number): void {
    const listener = this.listeners.get(eventId);
    if (listener?.event === event) {
      this.callbacks.delete(listener.handler);
      this.listeners.delete(eventId);
    }
  }

  private builtIn(command: string, args: HostArgs): unknown {
    const handler = this.handlers[command];
    if (!handler) throw new Error(`the fake host has no reply for ${command}; script one with reply()`);
    return handler(args, command);
  }

  private readonly handlers: Record<string, (args: HostArgs, command: string) => unknown> = {
    'plugin:app|name': () => this.app.name,
    'plugin:app|version': () => this.app.version,
    'plugin:app|identifier': () => this.app.identifier,

    'plugin:path|resolve_directory': (args, command) => {
      if (required(args, 'directory', command) !== APP_DATA_DIRECTORY) throw 'unknown path';
      return FAKE_APP_DATA;
    },
    'plugin:path|join': (args, command) => {
      const paths = required(args, 'paths', command);
      if (!Array.isArray(paths)) throw hostTexts.invalidArgs(command, 'paths', 'invalid type: expected a sequence');
      const joined = paths.filter((p) => p !== '').join('/');
      return joined.startsWith('/') ? normalize(joined) : joined;
    },

    'plugin:fs|exists': (args, command) => {
      const path = this.checkedPath(args, command);
      return this.resolve(path) !== undefined;
    },
    'plugin:fs|stat': (args, command) => this.info(this.checkedPath(args, command), true),
    'plugin:fs|lstat': (args, command) => this.info(this.checkedPath(args, command), false),
    'plugin:fs|read_dir': (args, command) => {
      const path = this.checkedPath(args, command);
      if (this.resolve(path)?.kind !== 'dir') {
        throw `failed to read directory at path: ${path} with error: ${osError.missing}`;
      }
      return this.files
        .children(path)
        .sort()
        .map((child) => {
          const node = this.files.node(child)!;
          return {
            name: child.slice(path.length + 1),
            isDirectory: node.kind === 'dir',
            isFile: node.kind === 'file',
            isSymlink: node.kind === 'symlink',
          };
        });
    },
    'plugin:fs|remove': (args, command) => {
      const path = this.checkedPath(args, command);
      const node = this.files.node(path);
      if (!node) throw `failed to remove path: ${path} with error: ${osError.missing}`;
      const descendants = this.files.descendants(path);
      if (node.kind === 'dir' && descendants.length > 0 && !option(args, 'recursive')) {
        throw `failed to remove path: ${path} with error: ${osError.notEmpty}`;
      }
      for (const entry of [...descendants, path]) this.files.delete(entry);
      return null;
    },
    'plugin:fs|mkdir': (args, command) => {
      const path = this.checkedPath(args, command);
      const recursive = option(args, 'recursive') === true;
      const existing = this.files.node(path);
      const parent = path.slice(0, path.lastIndexOf('/'));
      if (existing && (existing.kind !== 'dir' || !recursive)) {
        throw `failed to create directory at path: ${path} with error: ${osError.exists}`;
      }
      if (!recursive && this.files.node(parent)?.kind !== 'dir') {
        throw `failed to create directory at path: ${path} with error: ${osError.missing}`;
      }
      this.files.mkdir(path.slice(FAKE_APP_DATA.length + 1));
      return null;
    },
    'plugin:path|dirname': (args, command) => {
      const path = String(required(args, 'path', command));
      const cut = path.replace(/\/+$/, '').lastIndexOf('/');
      if (cut < 0) throw 'Path does not have a parent';
      return cut === 0 ? '/' : path.slice(0, cut);
    },
    'plugin:fs|open': (args, command) => {
      const path = this.checkedPath(args, command);
      const exists = this.files.node(path) !== undefined;
      if (option(args, 'createNew') === true && exists) {
        throw `failed to open file at path: ${path} with error: ${osError.exists}`;
      }
      if (this.files.node(path.slice(0, path.lastIndexOf('/')))?.kind !== 'dir') {
        throw `failed to open file at path: ${path} with error: ${osError.missing}`;
      }
      if (!exists || option(args, 'truncate') === true) this.files.set(path, { kind: 'file', content: new Uint8Array(0) });
      const rid = this.nextId++;
      this.openFiles.set(rid, path);
      return rid;
    },
    'plugin:fs|write': (args, command) => {
      const rid = required(args, 'rid', command) as number;
      const data = required(args, 'data', command);
      // The client must send bytes as a typed array, which takes the byte path; a number list would not.
      if (!(data instanceof Uint8Array)) throw 'the fake host takes written bytes as a typed array only';
      const path = this.openFiles.get(rid);
      const node = path === undefined ? undefined : this.files.node(path);
      if (path === undefined || node?.kind !== 'file') throw `invalid resource id ${rid}`;
      const before = asBytes(node.content);
      const content = new Uint8Array(before.length + data.length);
      content.set(before);
      content.set(data, before.length);
      this.files.set(path, { kind: 'file', content });
      return data.length;
    },
    'plugin:resources|close': (args, command) => {
      this.openFiles.delete(required(args, 'rid', command) as number);
      return null;
    },
    'plugin:fs|rename': (args, command) => {
      const from = this.checkedPath({ path: args['oldPath'], options: { baseDir: option(args, 'oldPathBaseDir') } }, command);
      const to = this.checkedPath({ path: args['newPath'], options: { baseDir: option(args, 'newPathBaseDir') } }, command);
      const node = this.files.node(from);
      if (!node) throw `failed to rename old path: ${from} to new path: ${to} with error: ${osError.missing}`;
      this.files.delete(from);
      this.files.set(to, node);
      return null;
    },
    'plugin:opener|open_url': (args, command) => {
      const url = required(args, 'url', command) as string;
      if (!/^(https?:\/\/|mailto:|tel:)/.test(url)) throw `Not allowed to open url ${url}`;
      this.openedUrls.push(url);
      return null;
    },
    'plugin:window|set_fullscreen': (args, command) => {
      this.fullscreen = required(args, 'value', command) === true;
      return null;
    },
    'plugin:window|is_fullscreen': () => this.fullscreen,
    'plugin:window|destroy': () => {
      this.destroyed = true;
      return null;
    },
    'plugin:device-info|get_battery_info': () => ({ level: 100, isCharging: true }),
    ...this.http.handlers,
    // Sent at once with `intoFile`: a 2xx body goes through the body-to-file transfer (its
    // scripted answers included) within this one call, as the host does it.
    'plugin:http|fetch': async (args) => {
      const into = args['intoFile'] as HostArgs | undefined;
      if (args['send'] !== true || into === undefined) return this.http.handlers['plugin:http|fetch'](args);
      if (!this.permitted.has(TO_FILE)) throw hostTexts.notAllowed(TO_FILE);
      const head = (await this.http.handlers['plugin:http|fetch']({ clientConfig: args['clientConfig'], send: true })) as FakeHead;
      if (head.status < 200 || head.status > 299) return head;
      if (typeof into['onHead'] === 'number') this.runCallback(into['onHead'], head);
      const inner: HostArgs = {
        rid: head.rid,
        path: into['path'],
        options: into['options'],
        renameTo: into['renameTo'],
        ...(typeof into['onProgress'] === 'number' ? { onProgress: into['onProgress'] } : {}),
        ...(typeof into['onReceived'] === 'number' ? { onReceived: into['onReceived'] } : {}),
        // The length the caller knows wins over the one the head promises, as in the host.
        ...(typeof into['expectedBytes'] === 'number' ? { expectedBytes: into['expectedBytes'] } : promisedLength(head.headers)),
      };
      try {
        const builtIn = async () => this.builtIn(TO_FILE, inner);
        const scripted = this.scripted.get(TO_FILE);
        const written = await (scripted ? scripted(inner, builtIn) : builtIn());
        return { ...head, written };
      } catch (error) {
        const text = String(error);
        if (/^Command .* (not found|not allowed by ACL)$/.test(text)) throw text;
        return leftUnread(text) ? { ...head, fileError: text } : { ...head, bodyError: text };
      }
    },
    // The body into a new file of the data folder, as the host writes it: nothing left on failure.
    'plugin:http|fetch_read_body_to_file': async (args, command) => {
      const path = this.checkedPath(args, command);
      if (!within(path, `${FAKE_APP_DATA}/data`)) throw hostTexts.forbiddenPath(path);
      const renameTo = args['renameTo'] === undefined ? undefined : this.checkedPath({ ...args, path: args['renameTo'] }, command);
      if (renameTo !== undefined && !within(renameTo, `${FAKE_APP_DATA}/data`)) throw hostTexts.forbiddenPath(renameTo);
      const expected = args['expectedBytes'];
      const rid = required(args, 'rid', command) as number;
      if (!this.http.hasBody(rid)) throw `resource id ${rid} is invalid`;
      if (this.files.node(path)) throw `failed to open file at path: ${path} with error: ${osError.exists}`;
      if (this.files.node(path.slice(0, path.lastIndexOf('/')))?.kind !== 'dir') {
        throw `failed to open file at path: ${path} with error: ${osError.missing}`;
      }
      const progress = args['onProgress'];
      const parts: Uint8Array[] = [];
      this.files.set(path, { kind: 'file', content: new Uint8Array(0) });
      try {
        for (;;) {
          const piece = new Uint8Array((await this.http.handlers['plugin:http|fetch_read_body']({ rid })) as ArrayBuffer);
          if (piece[piece.length - 1] === 1) break;
          parts.push(piece.subarray(0, piece.length - 1));
          const content = Uint8Array.from(parts.flatMap((part) => [...part]));
          this.files.set(path, { kind: 'file', content });
          if (typeof progress === 'number') this.runCallback(progress, content.length);
        }
      } catch (error) {
        this.files.delete(path);
        throw error;
      }
      const total = parts.reduce((sum, part) => sum + part.length, 0);
      if (typeof expected === 'number' && total !== expected) {
        this.files.delete(path);
        throw `the body ended after ${total} of ${expected} bytes`;
      }
      if (typeof args['onReceived'] === 'number') this.runCallback(args['onReceived'], total);
      if (renameTo !== undefined) {
        const node = this.files.node(path)!;
        this.files.delete(path);
        if (this.files.node(renameTo.slice(0, renameTo.lastIndexOf('/')))?.kind !== 'dir') {
          throw `failed to rename old path: ${path} to new path: ${renameTo} with error: ${osError.missing}`;
        }
        this.files.set(renameTo, node);
      }
      return total;
    },
    ...this.sql.handlers,
    'plugin:event|listen': (args, command) => {
      const id = this.nextId++;
      this.listeners.set(id, {
        event: required(args, 'event', command) as string,
        handler: required(args, 'handler', command) as number,
      });
      return id;
    },
    'plugin:event|unlisten': (args, command) => {
      this.listeners.delete(required(args, 'eventId', command) as number);
      return null;
    },
  };

  /** The absolute path a call names, refused outside the application data folder. */
  private checkedPath(args: HostArgs, command: string): string {
    const given = required(args, 'path', command);
    if (typeof given !== 'string') {
      throw hostTexts.invalidArgs(command, 'path', 'invalid type: expected a string');
    }
    const base = option(args, 'baseDir');
    if (base !== undefined && base !== APP_DATA_DIRECTORY) throw 'unsupported base directory';
    const path = given.startsWith('/') ? normalize(given) : base !== undefined ? this.files.absolute(given) : given;
    if (!path.startsWith('/') || !within(path, FAKE_APP_DATA)) throw hostTexts.forbiddenPath(path);
    return path;
  }

  /** The node at a path, following links to other nodes of the fake. */
  private resolve(path: string): Node | undefined {
    let node = this.files.node(path);
    for (let hops = 0; node?.kind === 'symlink' && hops < 8; hops++) {
      node = this.files.node(normalize(node.target.startsWith('/') ? node.target : `${path}/../${node.target}`));
    }
    return node?.kind === 'symlink' ? undefined : node;
  }

  private info(path: string, follow: boolean) {
    const node = follow ? this.resolve(path) : this.files.node(path);
    if (!node) throw `failed to get information about path: ${path} with error: ${osError.missing}`;
    return {
      isFile: node.kind === 'file',
      isDirectory: node.kind === 'dir',
      isSymlink: node.kind === 'symlink',
      size: node.kind === 'file' ? asBytes(node.content).length : 4096,
      mtime: null,
      atime: null,
      birthtime: null,
      readonly: false,
    };
  }
}

function required(args: HostArgs, key: string, command: string): unknown {
  if (!(key in args)) throw hostTexts.missingKey(command, key);
  return args[key];
}

function option(args: HostArgs, name: string): unknown {
  const options = args['options'];
  return options && typeof options === 'object' ? (options as HostArgs)[name] ?? undefined : undefined;
}
