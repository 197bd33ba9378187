// The least an Angular + Ionic client does before its first view: a zoneless standalone app
// with Ionic in material mode, whose one page looks like the program's start page. No router,
// no forms, no services: what is left is the stack's own start. Its index.html is the client's,
// copied in by bench/startup.sh.
import { ChangeDetectionStrategy, Component, provideZonelessChangeDetection } from '@angular/core';
import { bootstrapApplication } from '@angular/platform-browser';
import {
  IonApp,
  IonButton,
  IonContent,
  IonHeader,
  IonInput,
  IonInputPasswordToggle,
  IonToolbar,
  provideIonicAngular,
} from '@ionic/angular/standalone';

@Component({
  selector: 'client-root',
  imports: [IonApp, IonButton, IonContent, IonHeader, IonInput, IonInputPasswordToggle, IonToolbar],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <ion-app>
      <ion-header class="ion-no-border">
        <ion-toolbar>
          <img class="wordmark" src="assets/images/Link-Text_schwarz.svg" alt="Tamor|Link" />
        </ion-toolbar>
      </ion-header>
      <ion-content>
        <div class="login-step">
          <h1>Server Registration (One-Time)</h1>
          <p>To use this app, please first log in to the server. This step only needs to be completed once.</p>
          <div class="login-form">
            <ion-input fill="solid" labelPlacement="stacked" label="Server Address" type="text" [clearInput]="true" />
            <ion-input fill="solid" labelPlacement="stacked" label="Server Password" type="password" [clearInput]="true">
              <ion-input-password-toggle slot="end" />
            </ion-input>
            <div class="submit-row"><ion-button disabled>Register Server</ion-button></div>
          </div>
        </div>
      </ion-content>
    </ion-app>
  `,
})
class FloorComponent {}

void bootstrapApplication(FloorComponent, {
  providers: [provideZonelessChangeDetection(), provideIonicAngular({ mode: 'md', animated: false, useSetInputAPI: true })],
});
