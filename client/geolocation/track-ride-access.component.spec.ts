import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';

import { provideTextsAsKeys } from '../testing/texts-as-keys';
import { GeolocationService } from './geolocation.service';
import type { GeolocationPermissionState } from './location';
import { TrackRideAccessComponent } from './track-ride-access.component';

async function render(state: GeolocationPermissionState, request: () => Promise<void> = async () => {}) {
  const requestGeolocationPermission = vi.fn(request);
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      { provide: GeolocationService, useValue: { geolocationPermissionState: signal(state), requestGeolocationPermission } },
    ],
  });
  const fixture = TestBed.createComponent(TrackRideAccessComponent);
  await fixture.whenStable();
  const el = fixture.nativeElement as HTMLElement;
  const shown = () => ({
    text: el.querySelector('#location-access-text')?.textContent?.trim(),
    button: el.querySelector('#location-access-button')?.textContent?.trim(),
    failed: el.querySelector('#location-access-failed')?.textContent?.trim() ?? null,
  });
  const click = async () => {
    await fixture.componentInstance.requestAccess();
    await fixture.whenStable();
  };
  return { fixture, shown, click, requestGeolocationPermission };
}

describe('the track-ride access view', () => {
  it.each([
    { state: 'unknown', text: 'backgroundGeolocation.permission.notDetermined', button: 'backgroundGeolocation.permission.requestPermission' },
    { state: 'notDetermined', text: 'backgroundGeolocation.permission.notDetermined', button: 'backgroundGeolocation.permission.requestPermission' },
    { state: 'denied', text: 'backgroundGeolocation.permission.denied', button: 'backgroundGeolocation.permission.openSettings' },
  ] as const)('$state offers $button', async ({ state, text, button }) => {
    const { shown } = await render(state);

    expect(shown()).toMatchObject({ text, button, failed: null });
  });

  it('shows the failed text after a failed request and clears it on the next try', async () => {
    let fail = true;
    const { shown, click, requestGeolocationPermission } = await render('notDetermined', async () => {
      if (fail) throw 'main loop gone';
    });
    await click();
    const afterFailure = shown().failed;
    fail = false;
    await click();

    expect([afterFailure, shown().failed, requestGeolocationPermission.mock.calls.length]).toEqual([
      'backgroundGeolocation.permission.requestFailed',
      null,
      2,
    ]);
  });

  it('ignores a second click while a request runs', async () => {
    let answer!: () => void;
    const { fixture, requestGeolocationPermission } = await render('notDetermined', () => new Promise<void>((resolve) => (answer = resolve)));
    const first = fixture.componentInstance.requestAccess();
    await fixture.componentInstance.requestAccess();
    answer();
    await first;

    expect(requestGeolocationPermission).toHaveBeenCalledTimes(1);
  });
});
