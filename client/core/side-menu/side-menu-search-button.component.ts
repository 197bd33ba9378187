import { ChangeDetectionStrategy, Component, inject, input } from '@angular/core';
import { IonButton, IonIcon } from '../ionic/ionic';

import { SearchStore } from '../../documents/search/search.store';

/** Shows or hides the search overlay. */
@Component({
  selector: 'tamorlink-ui-components-side-menu-search-button',
  imports: [IonButton, IonIcon],
  host: { '[attr.slot]': 'slot() || null' },
  template: `
    <ion-button size="small" fill="outline" color="primary" aria-label="Search" (click)="search.toggleVisibility()">
      <ion-icon slot="icon-only" name="search-outline" />
    </ion-button>
  `,
  styles: `
    :host {
      display: inline-flex;
      align-items: center;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SideMenuSearchButtonComponent {
  readonly slot = input('');
  protected readonly search = inject(SearchStore);
}
