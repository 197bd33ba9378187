import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonContent, IonHeader } from '../../core/ionic/ionic';

import { PageHeaderComponent } from '../../ui-components/page-header/page-header.component';
import { DRIVE_PAGE_STYLES } from '../drive-page-styles';
import { DriveStore } from '../drive.store';
import { DigitalOrderQxbContainerComponent } from './digital-order-qxb-container.component';
import { DigitalOrderQxbHeaderControlsComponent } from './digital-order-qxb-header-controls.component';

/** The QXB digital order: its toggle, and while it runs the place the frame is laid over. */
@Component({
  selector: 'client-pages-digital-order-qxb-page',
  imports: [IonContent, IonHeader, PageHeaderComponent, DigitalOrderQxbContainerComponent, DigitalOrderQxbHeaderControlsComponent],
  template: `
    <ion-header class="ion-no-border" [translucent]="true">
      <tamorlink-ui-components-page-header />
    </ion-header>
    <ion-content [fullscreen]="true" [scrollY]="false">
      <div class="column">
        <client-pages-digital-order-qxb-header-controls />
        <div class="order-region">
          @if (drive.runningDigitalOrderQxb()) {
            <tamorlink-ui-components-digital-order-qxb-container />
          }
        </div>
      </div>
    </ion-content>
  `,
  styles: [
    DRIVE_PAGE_STYLES,
    // The placeholder keeps the safe-area insets itself.
    `
      .column {
        padding: 0;
      }
      .order-region {
        position: relative;
      }
    `,
  ],
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderQxbPage {
  protected readonly drive = inject(DriveStore);
}
