import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/** Heading of a menu group; it sticks to the top of the list while its group scrolls past. */
@Component({
  selector: 'tamorlink-ui-components-side-menu-section',
  host: { class: 'menu-collapsed-hidden' },
  template: '<h3 class="section-title">{{ sectionTitle() }}</h3>',
  styles: `
    :host {
      display: block;
      position: sticky;
      top: 0;
      z-index: 1;
      height: 36px;
      overflow: hidden;
      background: var(--ion-background-color, #ffffff);
    }
    .section-title {
      margin: 0;
      padding: 0 16px;
      line-height: 36px;
      font-size: 12px;
      letter-spacing: 0.2em;
      text-transform: uppercase;
      white-space: nowrap;
      color: var(--ion-color-medium);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SideMenuSectionComponent {
  readonly sectionTitle = input.required<string>();
}
