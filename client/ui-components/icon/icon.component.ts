import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { IonIcon } from '../../core/ionic/ionic';

/**
 * One icon: by name from the general set, or with `externalIcon` the SVG at the address `icon`.
 * An SVG given by address is inlined (and sanitised) by `ion-icon`; the asset files draw their
 * strokes with `--stroke-color` and their filled parts with `--fill-color`, both inherited into
 * the inlined SVG, each falling back to the surrounding text colour.
 */
@Component({
  selector: 'tamorlink-ui-components-icon',
  imports: [IonIcon],
  template: `
    @if (icon(); as icon) {
      @if (externalIcon()) {
        <ion-icon [src]="icon" aria-hidden="true" />
      } @else {
        <ion-icon [name]="icon" aria-hidden="true" />
      }
    }
  `,
  styles: `
    :host {
      display: inline-flex;
      align-items: center;
    }
    ion-icon {
      color: inherit;
      font-size: inherit;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class IconComponent {
  readonly icon = input<string>();
  readonly externalIcon = input(false);
}
