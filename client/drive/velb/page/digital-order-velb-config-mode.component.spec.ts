import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';

import { ConfigurationStore } from '../../../core/configuration/configuration.store';
import { DriveStore } from '../../drive.store';
import { provideDrivePageWorld } from '../../drive-store.test-fixture';
import { DigitalOrderVelbConfigModeComponent } from './digital-order-velb-config-mode.component';
import { preselectedVelbAccessData } from './velb-config';

const A = { companyCode: 'A', companyName: 'Alpha', default: true };
const B = { companyCode: 'B', companyName: 'Beta', default: false };
const C = { companyCode: 'C', companyName: 'Gamma', default: false };

async function setUp(entries = [A, B]) {
  const rideRunning = signal(false);
  TestBed.configureTestingModule({
    providers: [...provideDrivePageWorld(rideRunning), { provide: ConfigurationStore, useValue: { velbDigitalorderAccessData: signal(entries) } }],
  });
  const drive = TestBed.inject(DriveStore);
  drive.updateFromField('selectedDate', { enabled: true, valid: true, value: '2026-12-14' });
  const fixture = TestBed.createComponent(DigitalOrderVelbConfigModeComponent);
  fixture.detectChanges();
  await fixture.whenStable();
  const form = (fixture.componentInstance as unknown as { form: DigitalOrderVelbConfigModeComponent['form'] }).form;
  return { drive, fixture, form, rideRunning };
}

describe('VLB configuration form', () => {
  // WebKitGTK keeps a removed form and all in it until the page reloads: the visits would pile up.
  it('holds its inputs outside any form element', async () => {
    const { fixture } = await setUp();
    const element = fixture.nativeElement as HTMLElement;
    expect(element.querySelectorAll('ion-select, ion-input')).toHaveLength(4);
    expect(element.querySelector('form')).toBeNull();
  });

  it.each([
    [[A, B, C], B],
    [[A], null],
    [undefined, null],
  ])('preselects the first entry that is not the default', (entries, expected) => expect(preselectedVelbAccessData(entries)).toEqual(expected));

  it('stores the preselected company and today\'s date as soon as it is shown', async () => {
    const { drive } = await setUp();
    expect(drive.selectedVelbAccessData()).toEqual(B);
    expect(drive.selectedDate()).toBe('2026-12-16');
  });

  it('locks date and train while a ride runs, the whole form while the order runs', async () => {
    const { form, rideRunning, drive, fixture } = await setUp();
    const enabled = () => Object.fromEntries(Object.entries(form.controls).map(([name, control]) => [name, control.enabled]));
    rideRunning.set(true);
    fixture.detectChanges();
    await fixture.whenStable();
    expect(enabled()).toEqual({ date: false, trainNumber: false, accessData: true, userRole: true });
    rideRunning.set(false);
    drive.setRunningDigitalOrderVelb(true);
    fixture.detectChanges();
    await fixture.whenStable();
    expect(enabled()).toEqual({ date: false, trainNumber: false, accessData: false, userRole: false });
  });

  it('writes a train number and a role changed through their controls, and a cleared number as none', async () => {
    const { form, drive } = await setUp();
    form.controls.trainNumber.setValue(4711);
    form.controls.userRole.setValue('Attendant');
    expect([drive.selectedTrainNumber(), drive.selectedVelbUserRole()]).toEqual([4711, 'Attendant']);
    form.controls.trainNumber.setValue(null);
    expect(drive.selectedTrainNumber()).toBeNull();
  });
});
