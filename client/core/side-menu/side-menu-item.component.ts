import { ChangeDetectionStrategy, Component, Signal, computed, inject, input } from '@angular/core';
import { NgTemplateOutlet } from '@angular/common';
import { RouterLink } from '@angular/router';
import { IonItem, IonLabel, IonMenuToggle, IonRouterLink } from '../ionic/ionic';

import { MenuBadgeState } from '../../identity/predefined-pages';
import { IconComponent } from '../../ui-components/icon/icon.component';
import type { MenuItem } from '../../ui-components/side-menu-model/menu-item';
import { DriveStore } from '../../drive/drive.store';
import { SearchStore } from '../../documents/search/search.store';
import { injectCurrentUrl, isAtOrBelow } from './current-url';
import { SideMenuService } from './side-menu.service';

/** One menu entry: a root navigation to its page, with its badge and running-work marker. */
@Component({
  selector: 'tamorlink-ui-components-side-menu-item',
  imports: [IonItem, IonLabel, IonMenuToggle, IonRouterLink, NgTemplateOutlet, RouterLink, IconComponent],
  templateUrl: './side-menu-item.component.html',
  styleUrl: './side-menu-item.component.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SideMenuItemComponent {
  readonly menuItem = input.required<MenuItem>();

  protected readonly Badge = MenuBadgeState;

  private readonly search = inject(SearchStore);
  private readonly currentUrl = injectCurrentUrl();
  private readonly mode = inject(SideMenuService).mode;
  private readonly runningWork = runningWorkByUrl(inject(DriveStore));

  protected readonly selected = computed(() => isAtOrBelow(this.currentUrl(), this.menuItem().url));
  protected readonly running = computed(() => this.runningWork[this.menuItem().url]?.() ?? false);
  protected readonly collapsed = computed(() => this.mode() === 'collapsed');

  protected closeSearch(): void {
    this.search.closeAndClearSearch();
  }
}

function runningWorkByUrl(drive: InstanceType<typeof DriveStore>): Readonly<Record<string, Signal<boolean>>> {
  return {
    '/digital-order-qxb': drive.runningDigitalOrderQxb,
    '/track-ride': drive.rideRunning,
    '/digital-order-velb': drive.runningDigitalOrderVelb,
    '/drive-advisory': drive.runningDriveAdvisory,
  };
}
