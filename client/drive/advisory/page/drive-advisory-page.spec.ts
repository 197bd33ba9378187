import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';

import { DriveStore } from '../../drive.store';
import { provideDrivePageWorld } from '../../drive-store.test-fixture';
import { DriveAdvisoryConfigModeComponent } from './drive-advisory-config-mode.component';
import { DriveAdvisoryHeaderControlsComponent } from './drive-advisory-header-controls.component';

@Component({
  imports: [DriveAdvisoryHeaderControlsComponent, DriveAdvisoryConfigModeComponent],
  template: '<client-pages-drive-advisory-header-controls /><client-pages-drive-advisory-config-mode />',
})
class AdvisoryPageBody {}

async function setUp() {
  const rideRunning = signal(false);
  TestBed.configureTestingModule({ providers: provideDrivePageWorld(rideRunning) });
  const drive = TestBed.inject(DriveStore);
  const fixture = TestBed.createComponent(AdvisoryPageBody);
  const page = fixture.nativeElement as HTMLElement;
  const settle = async () => {
    fixture.detectChanges();
    await fixture.whenStable();
  };
  await settle();
  const button = (id: string) => page.querySelector<HTMLElement & { disabled: boolean }>(`#${id}`);
  const inputs = () => [...page.querySelectorAll('ion-select, ion-input')].map((input) => (input as HTMLElement & { disabled: boolean }).disabled);
  const typeTrain = async (text: string) => {
    const input = page.querySelector('ion-input')!;
    input.dispatchEvent(new CustomEvent('ionInput', { detail: { value: text } }));
    await settle();
  };
  return { drive, page, rideRunning, settle, button, inputs, typeTrain };
}

describe('the driver-advisory page', () => {
  // WebKitGTK keeps a removed form and all in it until the page reloads: the visits would pile up.
  it('holds its inputs outside any form element', async () => {
    const { page, inputs } = await setUp();
    expect(inputs()).toHaveLength(2);
    expect(page.querySelector('form')).toBeNull();
  });

  it('offers start only with a train number, and writes the typed number into the selection', async () => {
    const { drive, button, typeTrain } = await setUp();
    expect(button('advisory-start')?.disabled).toBe(true);

    await typeTrain('4711');
    expect(drive.selectedTrainNumber()).toBe(4711);
    expect(drive.selectedDate()).toBe('2026-12-16');
    expect(button('advisory-start')?.disabled).toBe(false);

    await typeTrain('');
    expect([drive.selectedTrainNumber(), button('advisory-start')?.disabled]).toEqual([null, true]);
  });

  it('starts and stops at once, the form staying shown and locked while it runs', async () => {
    const { drive, button, inputs, settle, typeTrain } = await setUp();
    await typeTrain('4711');
    button('advisory-start')!.click();
    await settle();
    expect(drive.runningDriveAdvisory()).toBe(true);
    expect(inputs()).toEqual([true, true]);

    button('advisory-stop')!.click();
    await settle();
    expect(drive.runningDriveAdvisory()).toBe(false);
    expect(document.querySelector('ion-alert')).toBeNull();
    expect(inputs()).toEqual([false, false]);
  });

  it.each([
    ['a ride', (world: Awaited<ReturnType<typeof setUp>>) => world.rideRunning.set(true)],
    ['the VLB order', (world: Awaited<ReturnType<typeof setUp>>) => world.drive.setRunningDigitalOrderVelb(true)],
  ])('locks the form while %s runs', async (_name, start) => {
    const world = await setUp();
    start(world);
    await world.settle();
    expect(world.inputs()).toEqual([true, true]);
  });
});
