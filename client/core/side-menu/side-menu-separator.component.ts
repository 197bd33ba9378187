import { ChangeDetectionStrategy, Component } from '@angular/core';

/** Short divider between a group heading and its entries; it only takes height when collapsed. */
@Component({
  selector: 'tamorlink-ui-components-side-menu-separator',
  template: '<span class="line"></span>',
  styles: `
    :host {
      display: flex;
      align-items: center;
      justify-content: center;
      height: 0;
      overflow: hidden;
      transition: height 0.3s cubic-bezier(0.4, 0, 0.2, 1);
    }
    .line {
      width: 28px;
      height: 1px;
      background: var(--ion-color-medium);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SideMenuSeparatorComponent {}
