// What the real DriveStore needs around it in a page test: no user, no device, a fixed day.
import { type EnvironmentProviders, type Provider, type WritableSignal, signal } from '@angular/core';
import { provideIonicAngular } from '../core/ionic/ionic';

import { DateService } from '../core/clock/date.service';
import { DeviceStore } from '../core/device/device.store';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import { UserStore } from '../core/user/user.store';
import { RideStore } from '../geolocation/ride.store';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../testing/recording-logger';
import { provideTextsAsKeys } from '../testing/texts-as-keys';

/** 16 December 2026, 09:00 local time; `rideRunning` is the ride's running flag. */
export function provideDrivePageWorld(rideRunning: WritableSignal<boolean> = signal(false)): (Provider | EnvironmentProviders)[] {
  return [
    provideIonicAngular({ mode: 'md', animated: false }),
    provideTextsAsKeys(),
    provideRecordingLogger(new RecordingLogger()),
    provideFakeKeyValueStore(new FakeKeyValueStore()),
    { provide: DateService, useValue: { currentDate: signal(new Date(2026, 11, 16, 9, 0, 0)), localToday: signal(new Date(2026, 11, 16)) } },
    { provide: RideStore, useValue: { rideRunning } },
    { provide: UserStore, useValue: { userProfile: signal(null), currentUser: signal(null) } },
    { provide: DeviceStore, useValue: { deviceIdCode: signal(undefined) } },
    { provide: SyncHttpService, useValue: {} },
  ];
}

/** A DriveStore stand-in for pages whose header shows the drive status icons: nothing drives. */
export function idleDriveStatus(): Record<'runningDigitalOrderVelb' | 'runningDigitalOrderQxb' | 'rideRunning' | 'runningDriveAdvisory', WritableSignal<boolean>> {
  return { runningDigitalOrderVelb: signal(false), runningDigitalOrderQxb: signal(false), rideRunning: signal(false), runningDriveAdvisory: signal(false) };
}
