import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';
import { IonIcon } from '../ionic/ionic';

/** Round scroll button on an edge of the entry list; invisible and inert while not needed. */
@Component({
  selector: 'tamorlink-ui-components-side-menu-arrow-button',
  imports: [IonIcon],
  template: `
    <button
      type="button"
      class="arrow-button"
      [class.visible]="visible()"
      [attr.aria-label]="ariaLabel()"
      [attr.aria-hidden]="!visible()"
      [tabIndex]="visible() ? 0 : -1"
      (click)="visible() && scrollRequested.emit()"
    >
      <ion-icon [name]="iconName()" aria-hidden="true" />
    </button>
  `,
  styles: `
    :host {
      display: inline-block;
    }
    .arrow-button {
      width: 24px;
      height: 24px;
      padding: 0;
      border: 0;
      border-radius: 50%;
      display: flex;
      align-items: center;
      justify-content: center;
      background: #ffffff;
      color: var(--ion-color-primary);
      box-shadow: 0 1px 4px rgba(0, 0, 0, 0.25);
      font-size: 16px;
      cursor: pointer;
      opacity: 0;
      pointer-events: none;
      transition: opacity 0.2s;
    }
    .arrow-button.visible {
      opacity: 1;
      pointer-events: auto;
    }
    :host-context(.ion-palette-dark) .arrow-button {
      background: #000000;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SideMenuArrowButtonComponent {
  readonly iconName = input.required<string>();
  readonly ariaLabel = input.required<string>();
  readonly visible = input.required<boolean>();
  readonly scrollRequested = output<void>();
}
