import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { Router } from '@angular/router';
import { IonButton, IonIcon, IonToolbar } from '../../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { play, stop } from 'ionicons/icons';

import { ConfigurationStore } from '../../../core/configuration/configuration.store';
import { AppStateStore } from '../../../documents/home/app-state.store';
import { DriveStore } from '../../drive.store';
import { DigitalOrderVelbLeadService } from '../digital-order-velb-lead.service';
import { DRIVE_CONTROLS_STYLES } from '../../drive-page-styles';

const DISCLAIMERS: Readonly<Record<string, string>> = { demo: 'digitalOrderVelb.demoDisclaimer', test: 'digitalOrderVelb.testDisclaimer' };

/** The title, start (alone or beside the last document) and stop of the VLB order. */
@Component({
  selector: 'client-pages-digital-order-velb-header-controls',
  imports: [IonButton, IonIcon, IonToolbar, TranslocoPipe],
  template: `
    <ion-toolbar class="drive-controls">
      <div class="row">
        <span class="title">{{ 'digitalOrderVelb.digitalOrder' | transloco }}</span>
        @if (drive.runningDigitalOrderVelb()) {
          <ion-button id="velb-stop" color="primary" [disabled]="lead.pending()" [attr.aria-busy]="lead.pending() || null" (click)="lead.stop()">
            <ion-icon slot="start" name="stop" />
            {{ 'digitalOrderVelb.stop' | transloco }}
          </ion-button>
        } @else {
          <ion-button id="velb-start" color="primary" [disabled]="!startable()" [attr.aria-busy]="lead.pending() || null" (click)="start(false)">
            <ion-icon slot="start" name="play" />
            {{ 'digitalOrderVelb.start' | transloco }}
          </ion-button>
          <ion-button id="velb-start-beside" color="primary" [disabled]="!startable()" [attr.aria-busy]="lead.pending() || null" (click)="start(true)">
            <ion-icon slot="start" src="/assets/k3v3-icons-colourable/splitscreen-triple-vertical.svg" />
            {{ 'digitalOrderVelb.start' | transloco }}
          </ion-button>
        }
        @if (disclaimer(); as key) {
          <span class="title" id="velb-disclaimer">{{ key | transloco }}</span>
        }
      </div>
    </ion-toolbar>
  `,
  styles: [DRIVE_CONTROLS_STYLES],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderVelbHeaderControlsComponent {
  protected readonly drive = inject(DriveStore);
  protected readonly lead = inject(DigitalOrderVelbLeadService);
  private readonly appState = inject(AppStateStore);
  private readonly router = inject(Router);
  private readonly mode = inject(ConfigurationStore).velbDigitalOrderMode;

  protected readonly startable = computed(() => this.lead.readyToStart() && !this.drive.runningDigitalOrder() && !this.lead.pending());
  protected readonly disclaimer = computed(() => DISCLAIMERS[this.mode() ?? '']);

  constructor() {
    addIcons({ play, stop });
  }

  /** The second button then shows the order beside the documents page opened last. */
  protected async start(besideLastDocument: boolean): Promise<void> {
    if (this.drive.runningDigitalOrder()) return;
    await this.lead.start();
    const path = this.appState.lastDocumentPath();
    if (besideLastDocument && this.drive.runningDigitalOrderVelb() && path) await this.router.navigateByUrl(path);
  }
}
