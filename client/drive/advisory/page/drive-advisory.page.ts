import { ChangeDetectionStrategy, Component } from '@angular/core';
import { IonContent, IonHeader } from '../../../core/ionic/ionic';

import { PageHeaderComponent } from '../../../ui-components/page-header/page-header.component';
import { DriveAdvisoryConfigModeComponent } from './drive-advisory-config-mode.component';
import { DriveAdvisoryHeaderControlsComponent } from './drive-advisory-header-controls.component';
import { DRIVE_PAGE_STYLES } from '../../drive-page-styles';

/** The driver advisory's start and stop; the advice itself shows in the bar under every page. */
@Component({
  selector: 'client-pages-drive-advisory-page',
  imports: [IonContent, IonHeader, PageHeaderComponent, DriveAdvisoryConfigModeComponent, DriveAdvisoryHeaderControlsComponent],
  template: `
    <ion-header class="ion-no-border" [translucent]="true">
      <tamorlink-ui-components-page-header />
    </ion-header>
    <ion-content [fullscreen]="true" [scrollY]="false">
      <div class="column">
        <client-pages-drive-advisory-header-controls />
        <client-pages-drive-advisory-config-mode />
      </div>
    </ion-content>
  `,
  styles: [DRIVE_PAGE_STYLES],
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DriveAdvisoryPage {}
