import { ChangeDetectionStrategy, Component } from '@angular/core';
import { IonIcon } from '../../../core/ionic/ionic';

/** The advice's place while there is no advice: the train alone. */
@Component({
  selector: 'tamorlink-ui-components-drive-advisory-no-dasc-train',
  imports: [IonIcon],
  template: `<ion-icon class="train" src="/assets/k3v3-icons-colourable/drive-advisory-train.svg" aria-hidden="true" />`,
  styles: `
    :host {
      display: flex;
      align-items: center;
      justify-content: center;
      width: 196px;
      height: 100%;
      box-sizing: border-box;
      background: var(--advisory-advice-background);
      clip-path: polygon(0 0, 180px 0, 196px 50%, 180px 100%, 0 100%, 16px 50%);
    }
    .train {
      width: 179px;
      height: 35px;
      color: var(--advisory-text);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class NoDascTrainComponent {}
