import { ChangeDetectionStrategy, Component, ElementRef, booleanAttribute, inject, input, viewChild } from '@angular/core';
import { IonButton, IonToggle } from '@ionic/angular/standalone';
import { TranslocoPipe } from '@jsverse/transloco';

import { LoggerService } from '../../core/logging/logger.service';
import { SupportModeAlerts } from './support-mode-alerts';
import { SupportRequestService } from './support-request.service';

const SESSION_MINUTES = 30;

/** The support-mode switch: a toggle that is on only while a request is approved, or the withdrawal of a pending one. */
@Component({
  selector: 'tq-supp-support-mode-activation-button',
  imports: [IonButton, IonToggle, TranslocoPipe],
  template: `
    @if (support.supportRequestPending()) {
      <ion-button class="support-mode-withdraw" size="small" fill="clear" (click)="withdraw()">
        {{ 'supportMode.withdrawConfirm' | transloco }}
      </ion-button>
    } @else {
      <ion-toggle
        #toggle
        class="support-mode-toggle"
        labelPlacement="end"
        justify="start"
        [checked]="support.supportModeActive()"
        [disabled]="!support.configured"
        [attr.aria-label]="label() ? null : ('supportMode.toggleAriaLabel' | transloco)"
        (ionChange)="toggled($event.detail.checked)"
      >
        {{ label() }}
        @if (showFootnoteMarker()) {
          <span class="footnote-marker">*</span>
        }
      </ion-toggle>
    }
  `,
  styles: `
    .footnote-marker {
      color: var(--ion-color-danger);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SupportModeActivationButtonComponent {
  protected readonly support = inject(SupportRequestService);
  private readonly alerts = inject(SupportModeAlerts);
  private readonly logger = inject(LoggerService);
  private readonly toggle = viewChild('toggle', { read: ElementRef<HTMLIonToggleElement> });

  readonly label = input('');
  readonly showFootnoteMarker = input(false, { transform: booleanAttribute });

  async toggled(on: boolean): Promise<void> {
    try {
      if (on && !this.support.supportModeActive()) {
        const confirmed = await this.alerts.confirm(
          'supportMode.activateHeader',
          'supportMode.activateMessage',
          'supportMode.activateConfirm',
          { minutes: SESSION_MINUTES },
        );
        if (confirmed) await this.support.createSupportRequest();
      } else if (!on && this.support.supportModeActive()) {
        const confirmed = await this.alerts.confirm(
          'supportMode.deactivateHeader',
          'supportMode.deactivateMessage',
          'supportMode.deactivateConfirm',
        );
        if (confirmed) await this.support.deactivateSupportMode();
      }
    } catch (error) {
      // The state is back at none or unchanged; the frame's border says the rest.
      this.logger.error('SupportModeActivationButtonComponent', 'Support mode could not be switched', error);
    } finally {
      // On only while approved, never merely because it was touched.
      const toggle = this.toggle()?.nativeElement;
      if (toggle) toggle.checked = this.support.supportModeActive();
    }
  }

  async withdraw(): Promise<void> {
    try {
      const confirmed = await this.alerts.confirm(
        'supportMode.withdrawHeader',
        'supportMode.withdrawMessage',
        'supportMode.withdrawConfirm',
      );
      if (confirmed) await this.support.deactivateSupportMode();
    } catch (error) {
      this.logger.error('SupportModeActivationButtonComponent', 'The support request could not be withdrawn', error);
    }
  }
}
