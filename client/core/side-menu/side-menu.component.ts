import { ChangeDetectionStrategy, Component, viewChild } from '@angular/core';
import { IonContent, IonHeader, IonMenu } from '../ionic/ionic';

import { SideMenuArrowButtonComponent } from './side-menu-arrow-button.component';
import { SideMenuFooterComponent } from './side-menu-footer.component';
import { SideMenuHeaderComponent } from './side-menu-header.component';
import { SideMenuItemsComponent } from './side-menu-items.component';

/** The frame's navigation column; its content is the frame's page area. */
@Component({
  selector: 'tamorlink-ui-components-side-menu',
  imports: [IonContent, IonHeader, IonMenu, SideMenuArrowButtonComponent, SideMenuFooterComponent, SideMenuHeaderComponent, SideMenuItemsComponent],
  templateUrl: './side-menu.component.html',
  styleUrl: './side-menu.component.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SideMenuComponent {
  protected readonly items = viewChild.required(SideMenuItemsComponent);
}
