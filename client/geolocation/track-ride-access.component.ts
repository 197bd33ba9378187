import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { IonButton } from '../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { GeolocationService } from './geolocation.service';

/** Asks for location access, or, once it was denied, opens the system's location settings. */
@Component({
  selector: 'client-pages-track-ride-access',
  imports: [IonButton, TranslocoPipe],
  template: `
    <div class="access-view">
      <p id="location-access-text">
        {{ (denied() ? 'backgroundGeolocation.permission.denied' : 'backgroundGeolocation.permission.notDetermined') | transloco }}
      </p>
      @if (requestFailed()) {
        <p id="location-access-failed" role="alert">{{ 'backgroundGeolocation.permission.requestFailed' | transloco }}</p>
      }
      <ion-button id="location-access-button" [disabled]="requesting()" (click)="requestAccess()">
        {{ (denied() ? 'backgroundGeolocation.permission.openSettings' : 'backgroundGeolocation.permission.requestPermission') | transloco }}
      </ion-button>
    </div>
  `,
  styles: `
    .access-view {
      display: flex;
      flex-direction: column;
      align-items: flex-start;
      gap: 8px;
      max-width: 640px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackRideAccessComponent {
  private readonly geolocation = inject(GeolocationService);
  protected readonly denied = computed(() => this.geolocation.geolocationPermissionState() === 'denied');
  protected readonly requesting = signal(false);
  protected readonly requestFailed = signal(false);

  async requestAccess(): Promise<void> {
    if (this.requesting()) return;
    this.requesting.set(true);
    this.requestFailed.set(false);
    try {
      await this.geolocation.requestGeolocationPermission();
    } catch {
      this.requestFailed.set(true);
    } finally {
      this.requesting.set(false);
    }
  }
}
