import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { RouterLink, RouterLinkActive, RouterOutlet } from '@angular/router';
import { IonItem, IonLabel, IonList } from '../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { ColListComponent } from '../ui-components/col-list/col-list.component';
import { PageHeaderComponent } from '../ui-components/page-header/page-header.component';
import { SettingsMenuItem, SettingsMenuService } from './settings-menu.service';

/** The settings frame: the menu on the left, the chosen settings page on the right. */
@Component({
  selector: 'client-pages-settings-page',
  imports: [ColListComponent, IonItem, IonLabel, IonList, PageHeaderComponent, RouterLink, RouterLinkActive, RouterOutlet, TranslocoPipe],
  templateUrl: './settings.page.html',
  styleUrl: './settings.page.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SettingsPage {
  readonly items = inject(SettingsMenuService).settingsItems;

  run(item: SettingsMenuItem): void {
    void item.click?.();
  }
}
