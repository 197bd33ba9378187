import { describe, expect, it } from 'vitest';

import { FakeRemoteLogLibrary } from '../../testing/fake-remote-log-library';
import { deferredRemoteLogLibrary } from './remote-log-library';

const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

describe('deferredRemoteLogLibrary', () => {
  it('loads once with the first call and hands on the calls made meanwhile in their order, later ones at once', async () => {
    const fake = new FakeRemoteLogLibrary();
    let loads = 0;
    const library = deferredRemoteLogLibrary(async () => {
      loads++;
      return fake;
    });
    expect(loads).toBe(0);
    library.init({ clientToken: 't', site: 's' });
    library.logger.setHandler('silent');
    library.setGlobalContextProperty('deviceId', 'd-1');
    expect(fake.calls).toEqual([]);
    await settle();
    expect(fake.calls).toEqual(['init', 'handler silent', 'context deviceId']);
    library.setTrackingConsent('granted');
    expect(fake.calls.at(-1)).toBe('consent granted');
    expect(loads).toBe(1);
  });

  it('loses only the call that fails, and drops the calls of a library that cannot be loaded', async () => {
    const fake = new FakeRemoteLogLibrary();
    fake.failOnLog = true;
    const library = deferredRemoteLogLibrary(async () => fake);
    library.logger.log('lost');
    library.removeGlobalContextProperty('debugSessionId');
    await settle();
    expect(fake.calls).toEqual(['remove debugSessionId']);

    let loads = 0;
    const missing = deferredRemoteLogLibrary(() => {
      loads++;
      return Promise.reject(new Error('chunk missing'));
    });
    missing.init({ clientToken: 't', site: 's' });
    await settle();
    expect(() => missing.logger.log('after')).not.toThrow();
    expect(loads).toBe(1);
  });
});
