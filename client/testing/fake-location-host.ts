// The host's location commands over a FakeHost, with the buffer's real semantics: records are
// numbered from 1 after a start that finds no stream running, kept until acknowledged (also
// past a stop) and paged 256 at a time; each buffered record announces itself by the event.
import type { FakeHost, HostArgs } from './fake-host';

export interface FakeNativeLocation {
  readonly sequence: number;
  readonly timestamp: number;
  readonly latitude: number | null;
  readonly longitude: number | null;
  readonly accuracy: number | null;
}

const PAGE = 256;

export class FakeLocationHost {
  access = 'allowed';
  /** The answer to a request; it becomes the access word too. */
  grant = 'allowed';
  running = false;
  buffer: FakeNativeLocation[] = [];
  private nextSequence = 1;

  private readonly failures = new Map<string, { text: string; when: (args: HostArgs) => boolean }>();

  constructor(readonly host: FakeHost) {
    const answers: Record<string, (args: HostArgs) => unknown> = {
      check_location_access: () => this.access,
      request_location_access: () => (this.access = this.grant),
      open_location_settings: () => null,
      start_location_stream: () => {
        if (!this.running) {
          this.buffer = [];
          this.nextSequence = 1;
        }
        this.running = true;
        return null;
      },
      stop_location_stream: () => {
        this.running = false;
        return null;
      },
      get_pending_locations: (args) =>
        this.buffer.filter((record) => record.sequence > Number(args['afterSequence'])).slice(0, PAGE),
      acknowledge_locations: (args) => {
        this.buffer = this.buffer.filter((record) => record.sequence > Number(args['sequence']));
        return null;
      },
    };
    for (const [command, answer] of Object.entries(answers)) {
      host.reply(command, (args: HostArgs) => {
        const failure = this.failures.get(command);
        if (failure?.when(args)) throw failure.text;
        return answer(args);
      });
    }
  }

  /** Fails a command with the host's text whenever `when` holds. */
  fail(command: string, text: string, when: (args: HostArgs) => boolean = () => true): this {
    this.failures.set(command, { text, when });
    return this;
  }

  /** A position from the source, buffered only while the stream runs. */
  push(position: Omit<FakeNativeLocation, 'sequence'>, { announce = true } = {}): void {
    if (!this.running) return;
    this.buffer.push({ sequence: this.nextSequence++, ...position });
    if (announce) this.host.emit('geolocation://location', null);
  }

  /** The location commands called so far, in order. */
  commands(): string[] {
    return this.host.calls.map((call) => call.command).filter((command) => !command.startsWith('plugin:'));
  }
}
