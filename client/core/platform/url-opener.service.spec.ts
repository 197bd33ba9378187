import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { FakeHost } from '../../testing/fake-host';
import { UrlOpenerService } from './url-opener.service';

let host: FakeHost;
beforeEach(() => (host = FakeHost.install()));
afterEach(() => host.uninstall());

describe('UrlOpenerService', () => {
  it('hands the address to the host without naming a program', async () => {
    await TestBed.inject(UrlOpenerService).openUrl('https://example.org/help');

    expect(host.callsOf('plugin:opener|open_url')).toEqual([{ url: 'https://example.org/help' }]);
  });

  it("passes the host's refusal on", async () => {
    await expect(TestBed.inject(UrlOpenerService).openUrl('file:///etc/passwd')).rejects.toBe(
      'Not allowed to open url file:///etc/passwd',
    );
  });
});
