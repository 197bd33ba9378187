import { ChangeDetectionStrategy, Component } from '@angular/core';
import { IonContent } from '../ionic/ionic';

// Shown before the texts may be there, so the heading is fixed.
@Component({
  selector: 'client-loading',
  imports: [IonContent],
  template: `
    <ion-content class="ion-padding" [fullscreen]="true">
      <h2>Loading...</h2>
    </ion-content>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class LoadingComponent {}
