// Stand-in: replaced when drive mode lands. Nothing runs, so no icon is shown.
import { ChangeDetectionStrategy, Component } from '@angular/core';

@Component({
  selector: 'tamorlink-ui-components-drive-status-icons',
  template: '',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DriveStatusIconsComponent {}
