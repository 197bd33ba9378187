// The transport together with the real logger: what reaches the remote log intake of a
// support session never carries a secret of the requests, whichever way they end.
import { TestBed } from '@angular/core/testing';
import { firstValueFrom } from 'rxjs';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { type FakeHttpReply } from '../../testing/fake-http';
import { FakeHost } from '../../testing/fake-host';
import { FakeRemoteLogLibrary, usableRemoteLogConfiguration } from '../../testing/fake-remote-log-library';
import { LoggerService } from '../logging/logger.service';
import { REMOTE_LOG_LIBRARY } from '../logging/remote-log-library';
import { appEnvironment, environment } from '../platform/app-environment';
import { SyncHttpService } from './sync-http.service';
import { syncServerUrl } from './sync-server-url';

const SECRETS = {
  syncSecret: 'S3cr3tSync7',
  password: 'Hunter2pw',
  registrationPassword: 'RegPass99',
  passwordHash: '5f4dcc3b5aa765d61d8327deb882cf99',
};

let host: FakeHost;
let library: FakeRemoteLogLibrary;

beforeEach(() => {
  host = FakeHost.install();
  library = new FakeRemoteLogLibrary();
  TestBed.configureTestingModule({
    providers: [
      { provide: REMOTE_LOG_LIBRARY, useValue: library },
      { provide: appEnvironment, useValue: { ...environment, datadog: usableRemoteLogConfiguration } },
    ],
  });
});
afterEach(() => host.uninstall());

describe('the transport through the logger', () => {
  it('sends one record per request, none with a secret, buffered ones included', async () => {
    const service = TestBed.inject(SyncHttpService);
    const logger = TestBed.inject(LoggerService);
    service.setSessionId(`session-${SECRETS.syncSecret}`);
    const download = `${syncServerUrl('sync.tamor-sync.test', 'clientsync', 'downloadFile')}?syncDeviceIdCode=d1&syncSecret=${SECRETS.syncSecret}&uuid=u1`;
    const outside = `https://sync.example.org/capsules/syncmanager/backend/ionicsync/login?syncSecret=${SECRETS.syncSecret}`;
    const cases: { url: string; reply: FakeHttpReply }[] = [
      { url: download, reply: { body: { success: true, result: 'ok' } } },
      { url: download, reply: { body: { success: false, backendError: `wrong password ${SECRETS.password}` } } },
      { url: download, reply: { status: 500, body: `trace: syncSecret=${SECRETS.syncSecret}` } },
      { url: download, reply: { body: `Fatal error near syncSecret=${SECRETS.syncSecret}` } },
      { url: download, reply: { fail: `Failed to connect to ${download}` } },
      { url: outside, reply: {} },
    ];

    for (const [index, { url, reply }] of cases.entries()) {
      // The first requests are buffered while support mode is off, the rest are sent at once.
      if (index === 3) logger.setRemoteLogging(true);
      host.http.reply(reply);
      await firstValueFrom(service.doPostRequest(url, SECRETS)).catch(() => undefined);
    }

    const sent = library.sent.map(({ message, context, status, error }) => ({
      message,
      context,
      status,
      error: error && { name: error.name, message: error.message, stack: error.stack },
    }));
    expect(sent.filter((record) => record.message.includes('HTTP request completed'))).toHaveLength(cases.length);
    const text = JSON.stringify(sent);
    expect(text).toContain('"endpoint":"clientsync/downloadFile"');
    for (const secret of Object.values(SECRETS)) expect(text).not.toContain(secret);
  });
});
