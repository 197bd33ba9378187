import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { AlertController, IonButton, IonIcon, IonToolbar } from '../../core/ionic/ionic';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { play, stop } from 'ionicons/icons';

import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { LoggerService } from '../../core/logging/logger.service';
import { DRIVE_CONTROLS_STYLES } from '../drive-page-styles';
import { DriveStore } from '../drive.store';

/** The title and the start/stop toggle of the QXB order. */
@Component({
  selector: 'client-pages-digital-order-qxb-header-controls',
  imports: [IonButton, IonIcon, IonToolbar, TranslocoPipe],
  template: `
    <ion-toolbar class="drive-controls">
      <div class="row">
        <span class="title">{{ 'digitalOrderQxb.digitalOrder' | transloco }}</span>
        @if (drive.runningDigitalOrderQxb()) {
          <ion-button id="qxb-stop" color="primary" (click)="toggle()">
            <ion-icon slot="start" name="stop" />
            {{ 'digitalOrderQxb.stop' | transloco }}
          </ion-button>
        } @else {
          <ion-button id="qxb-start" color="primary" [disabled]="drive.runningDigitalOrderVelb()" (click)="toggle()">
            <ion-icon slot="start" name="play" />
            {{ 'digitalOrderQxb.start' | transloco }}
          </ion-button>
        }
        @if (demo()) {
          <span class="title" id="qxb-disclaimer">{{ 'digitalOrderQxb.demoDisclaimer' | transloco }}</span>
        }
      </div>
    </ion-toolbar>
  `,
  styles: [DRIVE_CONTROLS_STYLES],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderQxbHeaderControlsComponent {
  protected readonly drive = inject(DriveStore);
  protected readonly demo = inject(ConfigurationStore).qxbDigitalOrderModeIsDemo;
  private readonly alerts = inject(AlertController);
  private readonly texts = inject(TranslocoService);
  private readonly logger = inject(LoggerService);

  constructor() {
    addIcons({ play, stop });
  }

  /** Starts or stops the order; the demo notice on starting does not hold it up. */
  toggle(): void {
    if (this.drive.runningDigitalOrderVelb()) return;
    const running = this.drive.runningDigitalOrderQxb();
    if (this.demo() && !running) {
      this.showDemoNotice().catch((error: unknown) => this.logger.warn('DigitalOrderQxbHeaderControlsComponent', 'The demo notice could not be shown.', error));
    }
    this.drive.setRunningDigitalOrderQxb(!running);
  }

  private async showDemoNotice(): Promise<void> {
    const t = (key: string) => this.texts.translate(`digitalOrderQxb.demoModeAlert.${key}`);
    const alert = await this.alerts.create({
      cssClass: 'qxb-demo-alert',
      mode: 'md',
      header: t('header'),
      message: t('message'),
      buttons: [{ text: t('confirmButton'), role: 'confirm' }],
    });
    await alert.present();
  }
}
