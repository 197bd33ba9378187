// Stand-in: replaced when the documents subsystem brings the search overlay. It shows nothing.
import { ChangeDetectionStrategy, Component } from '@angular/core';

@Component({
  selector: 'tamorlink-ui-components-search-overlay',
  template: '',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SearchOverlayComponent {}
