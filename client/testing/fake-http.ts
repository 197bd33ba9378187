// The host's HTTP command set for client tests: requests are answered by a scripted function
// instead of the network, with the host's resource ids, end flags and failure texts.

/** The domains the host's HTTP scope admits (each with any subdomain). */
export const FAKE_HTTP_DOMAINS = ['tamor-sync.test', 'tamorlink.test'];

/** What the host fails a cancelled request or body read with. */
export const CANCELLED = 'request cancelled';

export interface FakeHttpRequest {
  readonly method: string;
  readonly url: string;
  readonly headers: readonly (readonly [string, string])[];
  /** The body as sent, or null. */
  readonly body: Uint8Array | null;
  /** The body as UTF-8 text ("" without body). */
  readonly text: string;
}

export interface FakeHttpReply {
  readonly status?: number;
  /** Defaults to the standard text of the status. */
  readonly statusText?: string;
  readonly headers?: readonly (readonly [string, string])[];
  /** Text, bytes, or a value sent as JSON. */
  readonly body?: unknown;
  /** The body in these chunks instead of one. */
  readonly chunks?: readonly (string | Uint8Array)[];
  /** "head": no answer ever comes; "body": the body never ends. Either until cancelled. */
  readonly hang?: 'head' | 'body';
  /** The request fails with this host text instead of an answer. */
  readonly fail?: string;
  /** The body read fails with this host text after the chunks. */
  readonly failBody?: string;
}

export type FakeHttpHandler = (request: FakeHttpRequest) => FakeHttpReply | Promise<FakeHttpReply>;

const STATUS_TEXTS: Record<number, string> = {
  200: 'OK',
  204: 'No Content',
  304: 'Not Modified',
  400: 'Bad Request',
  401: 'Unauthorized',
  403: 'Forbidden',
  404: 'Not Found',
  500: 'Internal Server Error',
  502: 'Bad Gateway',
  503: 'Service Unavailable',
};

interface Pending {
  readonly request: FakeHttpRequest;
  cancelled: boolean;
  readonly abandoned: Promise<void>;
  readonly markCancelled: () => void;
}

interface Body {
  readonly chunks: Uint8Array[];
  readonly hang: boolean;
  readonly failure: string | undefined;
  cancelled: boolean;
  readonly abandoned: Promise<void>;
  readonly markCancelled: () => void;
}

function cancellable(): { abandoned: Promise<void>; markCancelled: () => void } {
  let markCancelled = () => {};
  const abandoned = new Promise<void>((resolve) => (markCancelled = resolve));
  return { abandoned, markCancelled };
}

function toBytes(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value;
  return new TextEncoder().encode(typeof value === 'string' ? value : JSON.stringify(value));
}

function withFlag(bytes: Uint8Array, flag: number): ArrayBuffer {
  const out = new Uint8Array(bytes.length + 1);
  out.set(bytes);
  out[bytes.length] = flag;
  return out.buffer;
}

// Abandoning what is over or unknown is no fault, as in the host.
function cancel(open: Map<number, { cancelled: boolean; markCancelled: () => void }>, id: number): null {
  const entry = open.get(id);
  if (entry) {
    entry.cancelled = true;
    entry.markCancelled();
    open.delete(id);
  }
  return null;
}

/** Whether the host's scope admits the address: https under one of the domains. */
export function admittedUrl(url: string): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  const host = parsed.hostname.toLowerCase();
  return parsed.protocol === 'https:' && FAKE_HTTP_DOMAINS.some((d) => host === d || host.endsWith(`.${d}`));
}

export class FakeHttp {
  /** Every request the host sent, in order. */
  readonly requests: FakeHttpRequest[] = [];
  private handler: FakeHttpHandler = () => ({ status: 404, body: 'no reply scripted' });
  private readonly pending = new Map<number, Pending>();
  private readonly bodies = new Map<number, Body>();

  constructor(private readonly newId: () => number) {}

  /** Answers every later request. */
  reply(handler: FakeHttpHandler | FakeHttpReply): this {
    this.handler = typeof handler === 'function' ? handler : () => handler;
    return this;
  }

  /** Whether the id names a body that is still open. */
  hasBody(id: number): boolean {
    return this.bodies.has(id);
  }

  /** Ids of requests and bodies that are still open in the host. */
  openResources(): number[] {
    return [...this.pending.keys(), ...this.bodies.keys()];
  }

  readonly handlers: Record<string, (args: Record<string, unknown>) => unknown> = {
    'plugin:http|fetch': (args) => {
      const config = args['clientConfig'] as { method: string; url: string; headers: [string, string][]; data: number[] | null };
      if (!admittedUrl(config.url)) throw `url not allowed on the configured scope: ${config.url}`;
      const body = config.data === null ? null : Uint8Array.from(config.data);
      const request = {
        method: config.method,
        url: config.url,
        headers: config.headers,
        body,
        text: body ? new TextDecoder().decode(body) : '',
      };
      const id = this.newId();
      this.pending.set(id, { request, cancelled: false, ...cancellable() });
      // Built and sent in one call: the answer is the head.
      if (args['send'] === true) return this.handlers['plugin:http|fetch_send']({ rid: id });
      return id;
    },
    'plugin:http|fetch_send': async (args) => {
      const id = args['rid'] as number;
      const pending = this.pending.get(id);
      if (!pending) throw `invalid resource id ${id}`;
      this.requests.push(pending.request);
      if (pending.cancelled) throw CANCELLED;
      const reply = await this.handler(pending.request);
      if (reply.hang === 'head') await pending.abandoned;
      this.pending.delete(id);
      if (pending.cancelled) throw CANCELLED;
      if (reply.fail !== undefined) throw reply.fail;
      const status = reply.status ?? 200;
      const chunks = reply.chunks ? reply.chunks.map(toBytes) : reply.body === undefined ? [] : [toBytes(reply.body)];
      const bodyId = this.newId();
      this.bodies.set(bodyId, {
        chunks: chunks.filter((c) => c.length > 0),
        hang: reply.hang === 'body',
        failure: reply.failBody,
        cancelled: false,
        ...cancellable(),
      });
      return {
        status,
        statusText: reply.statusText ?? STATUS_TEXTS[status] ?? '',
        url: pending.request.url,
        headers: reply.headers ?? [],
        rid: bodyId,
      };
    },
    'plugin:http|fetch_read_body': async (args) => {
      const id = args['rid'] as number;
      const body = this.bodies.get(id);
      if (!body) throw `invalid resource id ${id}`;
      if (body.cancelled) throw CANCELLED;
      const next = body.chunks.shift();
      if (next) return withFlag(next, 0);
      if (body.failure !== undefined) {
        this.bodies.delete(id);
        throw body.failure;
      }
      if (body.hang) {
        await body.abandoned;
        throw CANCELLED;
      }
      this.bodies.delete(id);
      return withFlag(new Uint8Array(0), 1);
    },
    'plugin:http|fetch_cancel': (args) => cancel(this.pending, args['rid'] as number),
    'plugin:http|fetch_cancel_body': (args) => cancel(this.bodies, args['rid'] as number),
  };
}
