// Stand-in: replaced when the synchronisation pages land. It shows nothing; the home page places it already.
import { ChangeDetectionStrategy, Component, input } from '@angular/core';

@Component({
  selector: 'tamorlink-sync-widget',
  template: '',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SyncWidgetComponent {
  readonly isWidget = input(false);
}
