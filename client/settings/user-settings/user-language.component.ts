import { ChangeDetectionStrategy, Component, ElementRef, inject, linkedSignal, viewChild } from '@angular/core';
import { IonItem, IonSelectOption } from '../../core/ionic/ionic';
import { IonSelect } from 'ionic-standalone-part/directives/select';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';
import { firstValueFrom } from 'rxjs';

import { userAction } from '../../core/actions/user-action';
import { ToastService } from '../../core/dialogs/toast.service';
import { resolveLanguage } from '../../core/i18n/resolve-language';
import { LoggerService } from '../../core/logging/logger.service';
import { UserStore } from '../../core/user/user.store';
import { SynchronizationService } from '../../sync/synchronization.service';

const CONTEXT = 'UserLanguageComponent';
const SUCCESS_TOAST_MS = 4000;

/**
 * The user's language at the sync server. The interface follows once the synchronisation run
 * started here brings the user's new language back.
 */
@Component({
  selector: 'client-pages-settings-user-language',
  imports: [IonItem, IonSelect, IonSelectOption, TranslocoPipe],
  template: `
    <ion-item lines="full">
      <ion-select
        #select
        class="language-select"
        interface="alert"
        [label]="'settingsPage.userSettings.languageSelect' | transloco"
        [interfaceOptions]="{ cssClass: 'confirmation-alert' }"
        [okText]="'syncReportSelect.ok' | transloco"
        [cancelText]="'syncReportSelect.cancel' | transloco"
        [value]="language()"
        [disabled]="pending()"
        (ionChange)="choose($event.detail.value)"
      >
        <ion-select-option value="de">{{ 'settingsPage.userSettings.languageGerman' | transloco }}</ion-select-option>
        <ion-select-option value="en">{{ 'settingsPage.userSettings.languageEnglish' | transloco }}</ion-select-option>
      </ion-select>
    </ion-item>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class UserLanguageComponent {
  private readonly users = inject(UserStore);
  private readonly texts = inject(TranslocoService);
  private readonly toasts = inject(ToastService);
  private readonly synchronization = inject(SynchronizationService);
  private readonly logger = inject(LoggerService);

  /** The user's language as the interface reads it ("de_CH" shows German); follows the user. */
  readonly language = linkedSignal(() => this.usersLanguage());
  private readonly changing = userAction((value: string) => this.change(value), {
    context: CONTEXT,
    failureKey: 'settingsPage.userSettings.languageChangeFailed',
  });
  /** From the pick until the server's answer; another pick meanwhile is refused. */
  readonly pending = this.changing.busy;
  private readonly select = viewChild('select', { read: ElementRef<HTMLIonSelectElement> });

  async choose(value: unknown): Promise<void> {
    if (typeof value !== 'string' || value === this.language()) return;
    await this.changing.run(value);
  }

  private async change(value: string): Promise<void> {
    this.language.set(value);
    let accepted = false;
    try {
      accepted = await this.users.changeUserLanguageOnServer(value);
    } catch (error) {
      this.logger.warn(CONTEXT, 'The language change failed', error);
    }
    if (accepted) {
      // A run already going may have read the user's settings before the change: one more follows it.
      this.synchronization
        .startSynchronizationAfterCurrent()
        .catch((error: unknown) => this.logger.info(CONTEXT, 'No synchronisation started after the language change', error));
      await this.showSuccess(value);
    } else {
      this.language.set(this.usersLanguage());
      // The pick may never have been rendered, so the binding would see no change to undo.
      const select = this.select()?.nativeElement;
      if (select) select.value = this.language();
      await this.toasts.showErrorMessage(this.texts.translate('settingsPage.userSettings.languageChangeFailed'));
    }
  }

  private usersLanguage(): string {
    return resolveLanguage(this.users.userLang(), this.texts);
  }

  /** In the chosen language: its catalogue may not be loaded yet, and an unloaded one gives no text. */
  private async showSuccess(language: string): Promise<void> {
    try {
      await firstValueFrom(this.texts.load(language));
    } catch (error) {
      this.logger.warn(CONTEXT, 'Could not load the texts of the chosen language', error);
    }
    const text = this.texts.translate('settingsPage.userSettings.languageSuccessfullyChangedSyncStarted', {}, language);
    await this.toasts.showSuccessMessage(text, undefined, SUCCESS_TOAST_MS);
  }
}
