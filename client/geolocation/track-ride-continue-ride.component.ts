import { DatePipe } from '@angular/common';
import { ChangeDetectionStrategy, Component, inject, input } from '@angular/core';
import { IonButton, IonContent, ModalController } from '../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import type { Ride } from './ride';

/** The ride left unfinished at the last run: closes with true to end it, false to continue it. */
@Component({
  selector: 'client-pages-track-ride-continue-ride',
  imports: [DatePipe, IonButton, IonContent, TranslocoPipe],
  template: `
    <ion-content class="ion-padding continue-ride">
      <h2>{{ 'trackRide.unfinishedRideTitle' | transloco }}</h2>
      <p class="continue-ride-message">{{ 'trackRide.unfinishedRideMessage' | transloco }}</p>
      <p class="continue-ride-info">
        <em>{{
          'trackRide.unfinishedRideInfo'
            | transloco: { startDateTime: ride().startTime | date: 'medium' : undefined : 'en-US', startStation: ride().startStation.name }
        }}</em>
      </p>
      <div class="buttons">
        <ion-button class="continue-ride-end" fill="clear" (click)="close(true)">{{ 'trackRide.unfinishedRideEndButton' | transloco }}</ion-button>
        <ion-button class="continue-ride-continue" (click)="close(false)">{{ 'trackRide.unfinishedRideContinueButton' | transloco }}</ion-button>
      </div>
    </ion-content>
  `,
  styles: `
    .continue-ride-message {
      white-space: pre-line;
    }
    .buttons {
      display: flex;
      justify-content: flex-end;
      gap: 8px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackRideContinueRideComponent {
  private readonly modals = inject(ModalController);
  readonly ride = input.required<Ride>();

  protected close(end: boolean): void {
    void this.modals.dismiss(end, end ? 'confirm' : 'cancel');
  }
}
