import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';
import { RouterLink } from '@angular/router';
import { IonItem, IonLabel, IonList, IonListHeader } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { DeviceStore } from '../../core/device/device.store';
import { LoggerService } from '../../core/logging/logger.service';
import { type AppInfos, AppInfosService } from '../../core/platform/app-infos.service';

/** Name, version and build of the program, the device's code and language, and the way to the licences. */
@Component({
  selector: 'client-pages-settings-about',
  imports: [IonItem, IonLabel, IonList, IonListHeader, RouterLink, TranslocoPipe],
  template: `
    <div class="settings-heading">
      <h2>{{ 'pageHeader.about' | transloco }}</h2>
    </div>
    <div class="settings-body">
      <ion-list lines="full">
        <ion-list-header>Tamor|Link</ion-list-header>
        @if (appInfo(); as info) {
          <ion-item class="about-version">
            <ion-label>
              <p class="version-line">Tamor|Link {{ 'aboutPage.version' | transloco }}: {{ info.version }}</p>
              @if (info.build) {
                <p class="build-line">{{ 'aboutPage.build' | transloco }}: {{ info.build }}</p>
              }
            </ion-label>
          </ion-item>
        }
        <ion-item class="about-copyright">
          <ion-label><span class="copyright-line" [innerHTML]="'aboutPage.copyright' | transloco: { year }"></span></ion-label>
        </ion-item>
        <ion-item class="about-device-code">
          <ion-label>{{ 'aboutPage.deviceCode' | transloco }}: {{ device.deviceIdCode() }}</ion-label>
        </ion-item>
        <ion-item class="about-device-language">
          <ion-label>{{ 'aboutPage.deviceLanguage' | transloco }}: {{ device.languageInfo()?.languageCode }}</ion-label>
        </ion-item>
        <ion-item class="about-licenses" button [detail]="true" routerLink="/settings/licenses" [replaceUrl]="true">
          <ion-label>{{ 'aboutPage.licenses' | transloco }}</ion-label>
        </ion-item>
      </ion-list>
    </div>
  `,
  styleUrl: '../settings-child-page.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class AboutPage {
  protected readonly device = inject(DeviceStore);
  protected readonly appInfo = signal<AppInfos | undefined>(undefined);
  /** Taken when the page opens. */
  protected readonly year = new Date().getFullYear();

  constructor() {
    const logger = inject(LoggerService);
    inject(AppInfosService)
      .getAppInfos()
      .then(
        (info) => this.appInfo.set(info),
        (error: unknown) => logger.warn('AboutPage', 'Could not read the application information', error),
      );
  }
}
