import { ChangeDetectionStrategy, Component, effect, inject, untracked } from '@angular/core';
import { ActivatedRoute, Router, RouterOutlet } from '@angular/router';
import { IonContent } from '@ionic/angular/standalone';
import { TranslocoPipe } from '@jsverse/transloco';

import { PageHeaderComponent } from '../../../ui-components/page-header/page-header.component';
import { LoginService } from '../../login.service';

/** The frame of the login steps: wordmark, the step that fits the device, and the support note. */
@Component({
  selector: 'client-pages-login-page',
  imports: [IonContent, PageHeaderComponent, RouterOutlet, TranslocoPipe],
  templateUrl: './login-page.component.html',
  styleUrl: './login-page.component.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class LoginPageComponent {
  private readonly loginService = inject(LoginService);
  private readonly router = inject(Router);
  private readonly route = inject(ActivatedRoute);

  constructor() {
    // Runs on creation and again when a registration is stored, which moves on to the user login.
    effect(() => {
      const registered = this.loginService.syncDeviceRegistered();
      untracked(() => this.showStep(registered));
    });
  }

  /** Ionic's hook when the page is entered again from its outlet's cache. */
  ionViewWillEnter(): void {
    this.showStep(this.loginService.syncDeviceRegistered());
  }

  private showStep(registered: boolean): void {
    void this.router.navigate([registered ? 'user' : 'server'], { relativeTo: this.route, replaceUrl: true });
  }
}
