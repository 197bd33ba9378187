// Stand-in: the synchronisation panel replaces this page with the first-synchronisation page. Like
// that page it starts one run when it is created and hides the side menu while it is shown; the
// frame moves on to home once the run's finish sets the last synchronisation time.
import { ChangeDetectionStrategy, Component, DOCUMENT, ErrorHandler, OnDestroy, inject } from '@angular/core';

import { NotImplementedPage } from '../core/stubs/not-implemented.page';
import { SynchronizationService } from './synchronization.service';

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
    const errors = inject(ErrorHandler);
    inject(SynchronizationService)
      .startSynchronization()
      .catch((error: unknown) => errors.handleError(error));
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
