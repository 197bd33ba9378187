import { inject } from '@angular/core';

import { DeviceStore } from '../../core/device/device.store';
import { createHttpDiagnosticsLogger } from '../../core/diagnostics/http-diagnostics-logger';
import { httpOutcomeFromError, httpOutcomeFromStatus } from '../../core/diagnostics/http-outcome';
import { hostFetch } from '../../core/host-http/host-fetch';
import { LoggerService } from '../../core/logging/logger.service';
import { appEnvironment } from '../../core/platform/app-environment';
import type { VelbAccessData } from '../drive-records';
import type { DOPProxyHttpService } from './dop-proxy-http.service';
import { type DopResult, dopAuthorizationValue, extractDopErrorCode, parseJsonOrText } from './dop-result';

const CONTEXT = 'DOPProxyHttpService';

export class DesktopDOPProxyHttpService implements DOPProxyHttpService {
  private readonly logger = inject(LoggerService);
  private readonly device = inject(DeviceStore);
  private readonly headers = new Map<string, string>();

  constructor() {
    const environment = inject(appEnvironment);
    this.headers.set('Content-Type', 'application/json');
    this.headers.set('Sync-Version', `${environment.version}.${environment.buildNumber}`);
  }

  setAuthentication(access: VelbAccessData | null | undefined): void {
    if (access) this.headers.set('Authorization', dopAuthorizationValue(access));
    else this.headers.delete('Authorization');
  }

  doGetRequest(url: string, version?: string, signal?: AbortSignal): Promise<DopResult> {
    return this.send('GET', url, [['If-None-Match', version ?? '0']], undefined, signal);
  }

  doPostRequest(url: string, body?: Readonly<Record<string, unknown>>): Promise<DopResult> {
    return this.send('POST', url, [], body === undefined ? undefined : JSON.stringify(body));
  }

  private async send(method: string, url: string, extra: [string, string][], body: string | undefined, signal?: AbortSignal): Promise<DopResult> {
    const deviceId = this.device.deviceIdCode();
    // Once known it stays: the platform ties the lead role to it.
    if (!this.headers.has('Device-Id') && deviceId) this.headers.set('Device-Id', deviceId);
    const headers: [string, string][] = [...this.headers, ...extra];
    // The host has no cache of its own; "no-cache" is what a GET here always means.
    const record = createHttpDiagnosticsLogger(this.logger, CONTEXT, method, url, 'desktop');
    let status: number | undefined;
    try {
      const response = await hostFetch(url, { method, headers, body, signal });
      status = response.status;
      const text = await response.text();
      if (response.ok) {
        const result = parseJsonOrText(text);
        record(httpOutcomeFromStatus(status, undefined));
        return { success: true, result };
      }
      const error = extractDopErrorCode(text);
      record(httpOutcomeFromStatus(status, error === undefined ? undefined : { error }));
      return { success: false, status, ...(error === undefined ? {} : { error }) };
    } catch (error) {
      record(httpOutcomeFromError(error, status), error);
      return { success: false };
    }
  }
}
