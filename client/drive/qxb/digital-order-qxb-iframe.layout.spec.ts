import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { DeviceStore } from '../../core/device/device.store';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import { UserStore } from '../../core/user/user.store';
import { SearchStore } from '../../documents/search/search.store';
import { RideStore } from '../../geolocation/ride.store';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { DriveStore } from '../drive.store';
import { DigitalOrderQxbContainerComponent } from './digital-order-qxb-container.component';
import { DigitalOrderQxbIframeComponent } from './digital-order-qxb-iframe.component';

// A page taller than the window with the placeholder far down in it; the holder sits outside it.
@Component({
  imports: [DigitalOrderQxbContainerComponent, DigitalOrderQxbIframeComponent],
  template: `
    <div style="height: 3000px; position: relative">
      <div class="region" style="position: absolute; top: 1500px; left: 120px; width: 500px; height: 300px">
        @if (shown()) {
          <tamorlink-ui-components-digital-order-qxb-container />
        }
      </div>
    </div>
    <tamorlink-ui-components-digital-order-qxb-iframe />
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class ScrolledPage {
  readonly shown = signal(false);
}

beforeEach(() => {
  TestBed.configureTestingModule({
    providers: [
      provideRecordingLogger(new RecordingLogger()),
      provideFakeKeyValueStore(new FakeKeyValueStore()),
      { provide: UserStore, useValue: { userProfile: signal(null), currentUser: signal(null) } },
      { provide: DeviceStore, useValue: { deviceIdCode: signal(undefined) } },
      { provide: RideStore, useValue: { rideRunning: signal(false) } },
      { provide: SyncHttpService, useValue: {} },
      { provide: ConfigurationStore, useValue: { qxbDigitalOrderUrl: signal(undefined), qxbDigitalOrderModeIsDemo: signal(false) } },
      { provide: SearchStore, useValue: { visible: signal(false) } },
    ],
  });
});
afterEach(() => {
  document.querySelectorAll('[ng-version]').forEach((element) => element.remove());
  window.scrollTo(0, 0);
});

const rectOf = (element: Element) => {
  const { top, left, width, height } = element.getBoundingClientRect();
  return { top: Math.round(top), left: Math.round(left), width: Math.round(width), height: Math.round(height) };
};

describe('the QXB frame over its placeholder', () => {
  it('covers a placeholder that reported while the window was scrolled, and stays on it while scrolling', async () => {
    const fixture = TestBed.createComponent(ScrolledPage);
    document.body.appendChild(fixture.nativeElement);
    TestBed.inject(DriveStore).setRunningDigitalOrderQxb(true);
    await fixture.whenStable();
    window.scrollTo(0, 1200);
    fixture.componentInstance.shown.set(true);
    await fixture.whenStable();

    const element = fixture.nativeElement as HTMLElement;
    const placeholder = element.querySelector('tamorlink-ui-components-digital-order-qxb-container')!;
    const container = element.querySelector<HTMLElement>('.iframe-container')!;
    await vi.waitFor(() => expect(getComputedStyle(container).zIndex).toBe('99'));

    expect(rectOf(placeholder)).toMatchObject({ width: 500, height: 300 });
    expect(rectOf(container)).toEqual(rectOf(placeholder));
    expect(rectOf(element.querySelector('iframe')!)).toEqual(rectOf(placeholder));

    window.scrollTo(0, 1000);
    expect(rectOf(container)).toEqual(rectOf(placeholder));
  });
});
