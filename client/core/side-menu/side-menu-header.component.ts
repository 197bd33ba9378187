import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { IonButton, IonButtons, IonIcon, IonToolbar } from '../ionic/ionic';

import { SideMenuSearchButtonComponent } from './side-menu-search-button.component';
import { SideMenuService } from './side-menu.service';

const OPEN_ICON = '/assets/k3v3-icons/open-menu-outline.svg';
const CLOSE_ICON = '/assets/k3v3-icons/close-menu-outline.svg';

/** The menu's toolbar: the collapse toggle (not in the overlay) and the search button. */
@Component({
  selector: 'tamorlink-ui-components-side-menu-header',
  imports: [IonButton, IonButtons, IonIcon, IonToolbar, SideMenuSearchButtonComponent],
  template: `
    <ion-toolbar>
      @if (mode() !== 'overlay') {
        <ion-buttons slot="start">
          <ion-button id="side-menu-toggle" fill="clear" aria-label="Toggle menu" (click)="toggle()">
            <ion-icon slot="icon-only" [src]="toggleIcon()" />
          </ion-button>
        </ion-buttons>
      }
      <ion-buttons slot="end">
        <tamorlink-ui-components-side-menu-search-button class="menu-collapsed-hidden" />
      </ion-buttons>
    </ion-toolbar>
  `,
  styles: `
    :host {
      display: block;
    }
    ion-toolbar {
      --min-height: 48px;
      height: 48px;
      --padding-start: 4px;
      --padding-end: 8px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SideMenuHeaderComponent {
  private readonly menu = inject(SideMenuService);
  protected readonly mode = this.menu.mode;
  protected readonly toggleIcon = computed(() => (this.mode() === 'collapsed' ? OPEN_ICON : CLOSE_ICON));

  protected toggle(): void {
    this.menu.setMode(this.mode() === 'collapsed' ? 'expanded' : 'collapsed');
  }
}
