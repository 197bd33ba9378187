import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { IonCard, IonCardContent, IonCardHeader } from '../../core/ionic/ionic';

/** A titled card that fills the height it is given; its body scrolls. */
@Component({
  selector: 'tamorlink-ui-components-card',
  imports: [IonCard, IonCardHeader, IonCardContent],
  template: `
    <ion-card class="card">
      <ion-card-header class="card-header">
        <h3 class="card-title">{{ translatedTitle() }}</h3>
      </ion-card-header>
      <ion-card-content class="card-body">
        <ng-content />
      </ion-card-content>
    </ion-card>
  `,
  styles: `
    :host {
      display: contents;
    }
    .card {
      margin: 4px;
      height: calc(100% - 8px);
      display: flex;
      flex-direction: column;
      /* The material card's look, but no shadow blurred by less than 4px: without a GPU the web
         process blurs those slowly, and every repaint of the start page took about a second. */
      box-shadow:
        0 2px 4px -1px rgba(0, 0, 0, 0.2),
        0 1px 5px 0 rgba(0, 0, 0, 0.12);
    }
    .card-header {
      flex: none;
      padding-top: 8px;
      padding-bottom: 8px;
    }
    .card-title {
      margin-bottom: 0;
    }
    .card-body {
      flex: 1 1 auto;
      min-height: 0;
      overflow-x: hidden;
      overflow-y: auto;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class CardComponent {
  readonly translatedTitle = input.required<string>();
}
