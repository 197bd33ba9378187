import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';

import { IconComponent } from '../ui-components/icon/icon.component';
import { DriveStore } from './drive.store';

const ICONS = '/assets/k3v3-icons-colourable/';

/** The drive activities that run, one icon each, in a fixed order. */
export function runningDriveIcons(running: { velb: boolean; qxb: boolean; ride: boolean; advisory: boolean }): string[] {
  return [
    running.velb && `${ICONS}digital-order-vl.svg`,
    running.qxb && `${ICONS}digital-order-qx.svg`,
    running.ride && `${ICONS}track-ride.svg`,
    running.advisory && `${ICONS}eco-outline.svg`,
  ].filter((icon): icon is string => !!icon);
}

/** The page header's row of what drives right now. */
@Component({
  selector: 'tamorlink-ui-components-drive-status-icons',
  imports: [IconComponent],
  template: `
    @for (icon of icons(); track icon) {
      <tamorlink-ui-components-icon class="drive-status-icon" [icon]="icon" [externalIcon]="true" />
    }
  `,
  styles: `
    :host {
      display: flex;
      align-items: center;
      gap: 8px;
      margin: 0 12px;
      font-size: 24px;
      color: var(--ion-color-medium);
    }
    :host:empty {
      display: none;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DriveStatusIconsComponent {
  private readonly drive = inject(DriveStore);

  protected readonly icons = computed(() =>
    runningDriveIcons({
      velb: this.drive.runningDigitalOrderVelb(),
      qxb: this.drive.runningDigitalOrderQxb(),
      ride: this.drive.rideRunning(),
      advisory: this.drive.runningDriveAdvisory(),
    }),
  );
}
