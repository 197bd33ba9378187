import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { AlertController, provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { DeviceStore } from '../../core/device/device.store';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import { UserStore } from '../../core/user/user.store';
import { SearchStore } from '../../documents/search/search.store';
import { RideStore } from '../../geolocation/ride.store';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { type DigitalOrderPosition, DriveStore } from '../drive.store';
import { DigitalOrderQxbContainerComponent } from './digital-order-qxb-container.component';
import { DigitalOrderQxbHeaderControlsComponent } from './digital-order-qxb-header-controls.component';
import { DigitalOrderQxbIframeComponent } from './digital-order-qxb-iframe.component';
import { qxbFrameAddress } from './qxb-address';

describe('the address the QXB frame loads', () => {
  it.each([
    ['https://qxb.example.test/befehl?zug=4711', 'https://qxb.example.test/befehl?zug=4711'],
    ['https://qxb.example.test:8443/', 'https://qxb.example.test:8443/'],
    ['HTTPS://qxb.example.test/', 'HTTPS://qxb.example.test/'],
    ['http://qxb.example.test/', null],
    ['tamorlink://localhost/home', null],
    ['asset://localhost/data/x.html', null],
    ['javascript:alert(1)', null],
    [' javascript:parent.location="https://x.test"', null],
    ['data:text/html,<script>1</script>', null],
    ['blob:https://qxb.example.test/1', null],
    ['file:///etc/passwd', null],
    ['about:blank', null],
    ['//qxb.example.test/', null],
    ['/digital-order', null],
    ['qxb.example.test', null],
    ['https:', null],
    ['', null],
    [undefined, null],
  ])('%s gives %s', (configured, loaded) => {
    expect(qxbFrameAddress(configured)).toBe(loaded);
  });
});

// Size observations the test hands out itself: jsdom lays nothing out.
class FakeSizes {
  static all: FakeSizes[] = [];
  readonly targets: Element[] = [];
  disconnected = false;
  constructor(private readonly report: ResizeObserverCallback) {
    FakeSizes.all.push(this);
  }
  observe(target: Element) {
    this.targets.push(target);
  }
  unobserve() {}
  disconnect() {
    this.disconnected = true;
  }
  /** The element now measures this much at that place. */
  static resize(target: Element, rect: { top: number; left: number; width: number; height: number }) {
    target.getBoundingClientRect = () => ({ ...rect, right: rect.left + rect.width, bottom: rect.top + rect.height, x: rect.left, y: rect.top, toJSON: () => rect });
    for (const sizes of FakeSizes.all.filter((s) => s.targets.includes(target) && !s.disconnected)) {
      sizes.report([{ target, contentRect: { width: rect.width, height: rect.height } } as ResizeObserverEntry], sizes as unknown as ResizeObserver);
    }
  }
}

let logger: RecordingLogger;
let configured: ReturnType<typeof signal<string | undefined>>;
let demo: ReturnType<typeof signal<boolean>>;
let searchVisible: ReturnType<typeof signal<boolean>>;
let alerts: { header?: string; message?: string; buttons?: unknown[] }[];

beforeEach(() => {
  FakeSizes.all = [];
  vi.stubGlobal('ResizeObserver', FakeSizes);
  logger = new RecordingLogger();
  configured = signal<string | undefined>('https://qxb.example.test/app');
  demo = signal(false);
  searchVisible = signal(false);
  alerts = [];
  TestBed.configureTestingModule({
    providers: [
      provideIonicAngular({ mode: 'md', animated: false }),
      provideTextsAsKeys(),
      provideRecordingLogger(logger),
      provideFakeKeyValueStore(new FakeKeyValueStore()),
      { provide: UserStore, useValue: { userProfile: signal(null), currentUser: signal(null) } },
      { provide: DeviceStore, useValue: { deviceIdCode: signal(undefined) } },
      { provide: RideStore, useValue: { rideRunning: signal(false) } },
      { provide: SyncHttpService, useValue: {} },
      { provide: ConfigurationStore, useValue: { qxbDigitalOrderUrl: configured, qxbDigitalOrderModeIsDemo: demo } },
      { provide: SearchStore, useValue: { visible: searchVisible } },
      {
        provide: AlertController,
        // The notice is never closed: the order must not wait for it.
        useValue: { create: async (options: object) => (alerts.push(options), { present: () => new Promise(() => {}) }) },
      },
    ],
  });
});
afterEach(() => vi.unstubAllGlobals());

describe('starting and stopping the QXB order', () => {
  it.each([
    { name: 'starts', velb: false, demoMode: false, running: false, after: true, notices: 0 },
    { name: 'stops', velb: false, demoMode: false, running: true, after: false, notices: 0 },
    { name: 'starts in demo mode with the notice', velb: false, demoMode: true, running: false, after: true, notices: 1 },
    { name: 'stops in demo mode without it', velb: false, demoMode: true, running: true, after: false, notices: 0 },
    { name: 'does nothing while the VLB order runs', velb: true, demoMode: true, running: false, after: false, notices: 0 },
  ])('$name', async ({ velb, demoMode, running, after, notices }) => {
    const drive = TestBed.inject(DriveStore);
    drive.setRunningDigitalOrderVelb(velb);
    drive.setRunningDigitalOrderQxb(running);
    demo.set(demoMode);
    const fixture = TestBed.createComponent(DigitalOrderQxbHeaderControlsComponent);
    await fixture.whenStable();

    fixture.componentInstance.toggle();

    expect(drive.runningDigitalOrderQxb()).toBe(after);
    await vi.waitFor(() => expect(alerts.length).toBe(notices));
    if (notices) {
      expect(alerts[0]).toMatchObject({
        header: 'digitalOrderQxb.demoModeAlert.header',
        message: 'digitalOrderQxb.demoModeAlert.message',
        buttons: [{ text: 'digitalOrderQxb.demoModeAlert.confirmButton' }],
      });
    }
  });

  it('disables the start while the VLB order runs', async () => {
    TestBed.inject(DriveStore).setRunningDigitalOrderVelb(true);
    const fixture = TestBed.createComponent(DigitalOrderQxbHeaderControlsComponent);
    await fixture.whenStable();
    expect((fixture.nativeElement as HTMLElement).querySelector('#qxb-start')?.hasAttribute('disabled')).toBe(true);
  });
});

@Component({
  imports: [DigitalOrderQxbContainerComponent, DigitalOrderQxbIframeComponent],
  template: `
    @if (page()) {
      <tamorlink-ui-components-digital-order-qxb-container class="page" />
    }
    @if (split()) {
      <tamorlink-ui-components-digital-order-qxb-container class="split" />
    }
    <tamorlink-ui-components-digital-order-qxb-iframe />
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class Frame {
  readonly page = signal(false);
  readonly split = signal(false);
}

async function frame() {
  const fixture = TestBed.createComponent(Frame);
  const element = fixture.nativeElement as HTMLElement;
  const settle = () => fixture.whenStable();
  await settle();
  const container = () => element.querySelector<HTMLElement>('.iframe-container');
  const placed = () => {
    const box = container();
    if (!box) return 'none';
    return box.style.top ? `${box.style.top} ${box.style.left} ${box.style.width} ${box.style.height} z ${box.style.zIndex}` : 'parked';
  };
  return { fixture, element, settle, container, placed, drive: TestBed.inject(DriveStore), frameSource: () => element.querySelector('iframe')?.getAttribute('src') };
}

describe('the QXB frame and its placeholders', () => {
  it('holds the frame only while the order runs, parked until a placeholder reports', async () => {
    const { drive, settle, placed, element } = await frame();
    expect(placed()).toBe('none');

    drive.setRunningDigitalOrderQxb(true);
    await settle();
    expect(placed()).toBe('parked');
    const iframe = element.querySelector('iframe')!;
    expect(iframe.getAttribute('sandbox')).toBe('allow-scripts allow-same-origin allow-forms allow-downloads');
    expect(iframe.getAttribute('src')).toBe('https://qxb.example.test/app');

    drive.setRunningDigitalOrderQxb(false);
    await settle();
    expect(placed()).toBe('none');
  });

  it('lays the frame over the placeholder, parks it under the search overlay and while no placeholder shows', async () => {
    const { fixture, drive, settle, placed, container } = await frame();
    drive.setRunningDigitalOrderQxb(true);
    fixture.componentInstance.page.set(true);
    await settle();
    const page = fixture.nativeElement.querySelector('.page') as Element;
    FakeSizes.resize(page, { top: 120, left: 300, width: 800, height: 500 });
    await settle();
    expect(placed()).toBe('120px 300px 800px 500px z 99');

    searchVisible.set(true);
    await settle();
    expect(placed()).toBe('parked');
    searchVisible.set(false);
    await settle();
    expect(placed()).toBe('120px 300px 800px 500px z 99');

    drive.setSplitAreaDragging(true);
    await settle();
    expect(container()!.classList.contains('disable-interactions')).toBe(true);
    drive.setSplitAreaDragging(false);

    FakeSizes.resize(page, { top: 120, left: 300, width: 0, height: 500 });
    await settle();
    expect(placed()).toBe('parked');
  });

  it('follows the placeholder that reported last; removing the other one keeps it shown', async () => {
    const { fixture, drive, settle } = await frame();
    drive.setRunningDigitalOrderQxb(true);
    fixture.componentInstance.page.set(true);
    fixture.componentInstance.split.set(true);
    await settle();
    const [page, split] = ['.page', '.split'].map((css) => fixture.nativeElement.querySelector(css) as Element);
    FakeSizes.resize(page, { top: 100, left: 0, width: 800, height: 600 });
    FakeSizes.resize(split, { top: 100, left: 800, width: 400, height: 600 });
    const atSplit: DigitalOrderPosition = { top: 100, left: 800, width: 400, height: 600 };
    expect(drive.digitalOrderQxbPosition()).toEqual(atSplit);

    fixture.componentInstance.page.set(false);
    await settle();
    expect(drive.digitalOrderQxbPosition()).toEqual(atSplit);

    fixture.componentInstance.split.set(false);
    await settle();
    expect(drive.digitalOrderQxbPosition()).toBeNull();
    expect(FakeSizes.all.every((sizes) => sizes.disconnected)).toBe(true);
  });

  it.each([
    { name: 'an own-scheme address', address: 'tamorlink://localhost/home', logged: 1 },
    { name: 'a javascript: address', address: 'javascript:top.location="https://x.test"', logged: 1 },
    { name: 'no address', address: undefined, logged: 0 },
  ])('leaves the frame blank for $name, logging it once', async ({ address, logged }) => {
    configured.set(address);
    const { drive, settle, frameSource } = await frame();
    for (const running of [true, false, true]) {
      drive.setRunningDigitalOrderQxb(running);
      await settle();
    }
    expect(frameSource()).toBe('');
    expect(logger.entries.filter((entry) => entry.context === 'DigitalOrderQxbIframeComponent').length).toBe(logged);
  });
});
