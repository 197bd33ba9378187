import { type HttpEvent, HttpEventType, HttpHeaderResponse, HttpResponse } from '@angular/common/http';
import { Subject } from 'rxjs';
import { describe, expect, it } from 'vitest';

import { ConnectionSlots, EarlyManifest, EarlyManifests } from './manifest-download';

const head = new HttpHeaderResponse({ status: 200 });
const progress = (loaded: number): HttpEvent<unknown> => ({ type: HttpEventType.DownloadProgress, loaded });
const response = new HttpResponse({ status: 200, body: { files: [] } });

/** What the taker of an early manifest hears, as names. */
function listen(manifest: EarlyManifest) {
  const heard: string[] = [];
  const subscription = manifest.events().subscribe({
    next: (event) => heard.push(event.type === HttpEventType.DownloadProgress ? `progress ${event.loaded}` : HttpEventType[event.type]),
    error: (error: unknown) => heard.push(`error ${String(error)}`),
    complete: () => heard.push('complete'),
  });
  return { heard, subscription };
}

describe('a manifest asked for early', () => {
  // The server's events, split at the moment the task takes the manifest.
  const cases: { name: string; before: (HttpEvent<unknown> | Error | 'complete')[]; after: (HttpEvent<unknown> | Error | 'complete')[]; heard: string[] }[] = [
    {
      name: 'taken before anything came',
      before: [],
      after: [{ type: HttpEventType.Sent }, head, progress(10), progress(20), response, 'complete'],
      heard: ['ResponseHeader', 'progress 10', 'progress 20', 'Response', 'complete'],
    },
    {
      name: 'taken half-way: the head and the latest progress first',
      before: [{ type: HttpEventType.Sent }, head, progress(10), progress(20)],
      after: [progress(30), response, 'complete'],
      heard: ['ResponseHeader', 'progress 20', 'progress 30', 'Response', 'complete'],
    },
    {
      name: 'taken once it is all there',
      before: [head, progress(30), response, 'complete'],
      after: [],
      heard: ['ResponseHeader', 'progress 30', 'Response', 'complete'],
    },
    { name: 'failed before it was taken', before: [head, new Error('500')], after: [], heard: ['ResponseHeader', 'error Error: 500'] },
    { name: 'failing after it was taken', before: [head], after: [progress(5), new Error('stalled')], heard: ['ResponseHeader', 'progress 5', 'error Error: stalled'] },
  ];
  for (const { name, before, after, heard } of cases) {
    it(name, () => {
      const server = new Subject<HttpEvent<unknown>>();
      const play = (events: (HttpEvent<unknown> | Error | 'complete')[]) => {
        for (const event of events) {
          if (event === 'complete') server.complete();
          else if (event instanceof Error) server.error(event);
          else server.next(event);
        }
      };
      const manifest = new EarlyManifest(server, 'server secret');
      play(before);
      const taker = listen(manifest);
      play(after);
      expect(taker.heard).toEqual(heard);
    });
  }

  it('is dropped when its taker leaves, when nobody takes it, and when the credentials differ', () => {
    const sources = [new Subject<HttpEvent<unknown>>(), new Subject<HttpEvent<unknown>>(), new Subject<HttpEvent<unknown>>()];
    const early = new EarlyManifests();
    early.add('taken', new EarlyManifest(sources[0], 'server secret'));
    early.add('left', new EarlyManifest(sources[1], 'server secret'));
    early.add('other secret', new EarlyManifest(sources[2], 'server old-secret'));

    expect(early.take('other secret', 'server secret')).toBeUndefined();
    expect(sources[2].observed).toBe(false);
    const taken = early.take('taken', 'server secret');
    expect(taken).toBeDefined();
    expect(early.take('taken', 'server secret')).toBeUndefined(); // once
    listen(taken!).subscription.unsubscribe();
    expect(sources[0].observed).toBe(false);

    expect(sources[1].observed).toBe(true);
    early.cancelAll();
    expect(sources[1].observed).toBe(false);
  });
});

describe('the connection slots of early manifests', () => {
  const admitted = (count: number) => {
    const slots = new ConnectionSlots(6);
    const sources = Array.from({ length: count }, () => new Subject<HttpEvent<unknown>>());
    const manifests = sources.map((source) => new EarlyManifest(slots.admit(source), 'server secret'));
    const observed = () => sources.map((source, at) => (source.observed ? at : -1)).filter((at) => at >= 0);
    return { sources, manifests, observed };
  };

  it.each([
    { ending: 'completes', end: (source: Subject<HttpEvent<unknown>>) => (source.next(response), source.complete()) },
    { ending: 'fails', end: (source: Subject<HttpEvent<unknown>>) => source.error(new Error('500')) },
  ])('opens six of eight at once; the seventh starts, in order, when one $ending', ({ end }) => {
    const { sources, observed } = admitted(8);
    expect(observed()).toEqual([0, 1, 2, 3, 4, 5]);
    end(sources[2]);
    expect(observed()).toEqual([0, 1, 3, 4, 5, 6]);
  });

  it('a manifest dropped while it waits frees its turn, and one dropped while open frees its slot', () => {
    const { manifests, observed } = admitted(8);
    manifests[6].cancel();
    manifests[0].cancel();
    expect(observed()).toEqual([1, 2, 3, 4, 5, 7]);
  });

  it('a waiting manifest taken by its task hears everything once its turn comes', () => {
    const { sources, manifests } = admitted(7);
    const taker = listen(manifests[6]);
    sources[0].complete();
    sources[6].next(head);
    sources[6].next(response);
    sources[6].complete();
    expect(taker.heard).toEqual(['ResponseHeader', 'Response', 'complete']);
  });
});
