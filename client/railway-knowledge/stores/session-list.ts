import { type Signal, computed, effect, signal, untracked } from '@angular/core';

export type SessionListStatus = 'idle' | 'loading' | 'loaded' | 'error';

/**
 * A backend list that follows the railway-knowledge session: empty without a session, emptied
 * and fetched for each new session id, fetched again on `reload()` with the old rows kept on
 * screen meanwhile. Only the latest fetch lands; a failed one leaves the list in error, empty.
 */
export class SessionList<T> {
  private readonly rows = signal<readonly T[]>([]);
  private readonly state = signal<SessionListStatus>('idle');
  private fetches = 0;

  readonly items: Signal<readonly T[]> = this.rows.asReadonly();
  readonly status: Signal<SessionListStatus> = this.state.asReadonly();
  readonly loaded = computed(() => this.state() === 'loaded');

  /** Creates the effect that follows `sessionId`; call in an injection context. */
  constructor(
    private readonly sessionId: Signal<string | null>,
    private readonly fetch: () => Promise<readonly T[]>,
    private readonly landed: (rows: readonly T[]) => void = () => undefined,
  ) {
    effect(() => {
      const id = this.sessionId();
      untracked(() => {
        this.rows.set([]);
        if (id) {
          void this.load();
        } else {
          this.fetches++;
          this.state.set('idle');
        }
      });
    });
  }

  reload(): Promise<void> {
    return this.sessionId() ? this.load() : Promise.resolve();
  }

  private async load(): Promise<void> {
    const fetch = ++this.fetches;
    this.state.set('loading');
    try {
      const rows = await this.fetch();
      if (fetch !== this.fetches) return;
      this.rows.set(rows);
      this.state.set('loaded');
      this.landed(rows);
    } catch {
      if (fetch !== this.fetches) return;
      this.rows.set([]);
      this.state.set('error');
    }
  }
}
