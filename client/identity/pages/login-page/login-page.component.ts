import { ChangeDetectionStrategy, Component, DestroyRef, computed, effect, inject, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { ActivatedRoute, NavigationEnd, Router, RouterOutlet } from '@angular/router';
import { IonButton, IonContent, IonIcon } from '../../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';
import { filter, map } from 'rxjs';

import { LanguageHold } from '../../../core/i18n/language-hold';
import { UserStore } from '../../../core/user/user.store';
import { PageHeaderButtonsComponent } from '../../../ui-components/page-header/page-header-buttons.component';
import { PageHeaderComponent } from '../../../ui-components/page-header/page-header.component';
import { LoginService } from '../../login.service';

/** The child step in a router address: "user" for "/login/user?email=x". */
export function loginStepOf(url: string): string {
  return url.split(/[?#]/, 1)[0].split('/').filter(Boolean).at(-1) ?? '';
}

/** The frame of the login steps: wordmark, the step that fits the device, and the support note. */
@Component({
  selector: 'client-pages-login-page',
  imports: [IonButton, IonContent, IonIcon, PageHeaderButtonsComponent, PageHeaderComponent, RouterOutlet, TranslocoPipe],
  templateUrl: './login-page.component.html',
  styleUrl: './login-page.component.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class LoginPageComponent {
  private readonly loginService = inject(LoginService);
  private readonly router = inject(Router);
  private readonly route = inject(ActivatedRoute);
  private readonly users = inject(UserStore);
  private readonly languageHold = inject(LanguageHold);

  private readonly step = toSignal(
    this.router.events.pipe(
      filter((event) => event instanceof NavigationEnd),
      map(() => loginStepOf(this.router.url)),
    ),
    { initialValue: loginStepOf(this.router.url) },
  );

  /** The user login of a device with known profiles leads back to the profile choice. */
  readonly showBackToProfiles = computed(() => this.step() === 'user' && this.users.hasKnownUsers());

  constructor() {
    // A user who has just logged in gets their language on the next page, not on this one.
    this.languageHold.held.set(true);
    inject(DestroyRef).onDestroy(() => this.languageHold.held.set(false));
    // Runs on creation and again when a registration is stored, which moves on to the user login.
    effect(() => {
      const registered = this.loginService.syncDeviceRegistered();
      untracked(() => this.showStep(registered));
    });
  }

  /** Ionic's hook when the page is entered again from its outlet's cache. */
  ionViewWillEnter(): void {
    this.languageHold.held.set(true);
    this.showStep(this.loginService.syncDeviceRegistered());
  }

  /** Ionic's hook once another page has taken this one's place. */
  ionViewDidLeave(): void {
    this.languageHold.held.set(false);
  }

  backToProfiles(): void {
    void this.router.navigate(['selection'], { relativeTo: this.route, replaceUrl: true });
  }

  private showStep(registered: boolean): void {
    void this.router.navigate([registered ? 'user' : 'server'], { relativeTo: this.route, replaceUrl: true });
  }
}
