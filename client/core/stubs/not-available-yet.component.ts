// Stand-in: the "not available yet" note inside a frame of its own, for child pages that later issues build.
import { ChangeDetectionStrategy, Component } from '@angular/core';
import { TranslocoPipe } from '@jsverse/transloco';

@Component({
  selector: 'client-not-available-yet',
  imports: [TranslocoPipe],
  template: `<p class="not-available-yet ion-padding">{{ 'notImplementedPage.message' | transloco }}</p>`,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class NotAvailableYetComponent {}
