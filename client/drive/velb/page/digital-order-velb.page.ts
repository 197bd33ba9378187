import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonContent, IonHeader } from '../../../core/ionic/ionic';

import { PageHeaderComponent } from '../../../ui-components/page-header/page-header.component';
import { DriveStore } from '../../drive.store';
import { DigitalOrderVelbOrderViewComponent } from '../order-view/digital-order-velb-order-view.component';
import { DigitalOrderVelbConfigModeComponent } from './digital-order-velb-config-mode.component';
import { DigitalOrderVelbHeaderControlsComponent } from './digital-order-velb-header-controls.component';
import { DRIVE_PAGE_STYLES } from '../../drive-page-styles';

/** The VLB digital order: its configuration while stopped, the orders while it runs. */
@Component({
  selector: 'client-pages-digital-order-velb-page',
  imports: [IonContent, IonHeader, PageHeaderComponent, DigitalOrderVelbConfigModeComponent, DigitalOrderVelbHeaderControlsComponent, DigitalOrderVelbOrderViewComponent],
  template: `
    <ion-header class="ion-no-border" [translucent]="true">
      <tamorlink-ui-components-page-header />
    </ion-header>
    <ion-content [fullscreen]="true" [scrollY]="false">
      <div class="column">
        <client-pages-digital-order-velb-header-controls />
        @if (drive.runningDigitalOrderVelb()) {
          <tamorlink-ui-components-digital-order-velb-order-view />
        } @else {
          <client-pages-digital-order-velb-config-mode />
        }
      </div>
    </ion-content>
  `,
  styles: [DRIVE_PAGE_STYLES],
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderVelbPage {
  protected readonly drive = inject(DriveStore);
}
