// Stand-in: synchronisation replaces this page with the first-synchronisation page. Like that
// page it hides the side menu while it is shown.
import { ChangeDetectionStrategy, Component, DOCUMENT, OnDestroy, inject } from '@angular/core';

import { NotImplementedPage } from '../core/stubs/not-implemented.page';

const MENU_HIDDEN = 'menu-hidden';

@Component({
  selector: 'client-initial-synchronization-page',
  imports: [NotImplementedPage],
  template: '<client-not-implemented-page />',
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class InitialSynchronizationPage implements OnDestroy {
  private readonly body = inject(DOCUMENT).body;

  constructor() {
    this.body.classList.add(MENU_HIDDEN);
  }

  // The router outlet may keep a page it leaves; these say when it is on screen.
  ionViewWillEnter(): void {
    this.body.classList.add(MENU_HIDDEN);
  }

  ionViewWillLeave(): void {
    this.body.classList.remove(MENU_HIDDEN);
  }

  ngOnDestroy(): void {
    this.body.classList.remove(MENU_HIDDEN);
  }
}
