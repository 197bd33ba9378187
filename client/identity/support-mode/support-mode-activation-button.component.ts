import { ChangeDetectionStrategy, Component, ElementRef, booleanAttribute, inject, input, viewChild } from '@angular/core';
import { IonButton } from '../../core/ionic/ionic';
import { IonToggle } from 'ionic-standalone-part/directives/toggle';
import { TranslocoPipe } from '@jsverse/transloco';

import { userAction } from '../../core/actions/user-action';
import { SupportModeAlerts } from './support-mode-alerts';
import { SupportRequestService } from './support-request.service';

const CONTEXT = 'SupportModeActivationButtonComponent';
const SESSION_MINUTES = 30;

/** The support-mode switch: a toggle that is on only while a request is approved, or the withdrawal of a pending one. */
@Component({
  selector: 'tq-supp-support-mode-activation-button',
  imports: [IonButton, IonToggle, TranslocoPipe],
  template: `
    @if (support.supportRequestPending()) {
      <ion-button class="support-mode-withdraw" size="small" fill="clear" [disabled]="withdrawing.busy()" [attr.aria-busy]="withdrawing.busy() || null" (click)="withdraw()">
        {{ 'supportMode.withdrawConfirm' | transloco }}
      </ion-button>
    } @else {
      <ion-toggle
        #toggle
        class="support-mode-toggle"
        labelPlacement="end"
        justify="start"
        [checked]="support.supportModeActive()"
        [disabled]="!support.configured || switching.busy()"
        [attr.aria-busy]="switching.busy() || null"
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
  private readonly toggle = viewChild('toggle', { read: ElementRef<HTMLIonToggleElement> });

  readonly label = input('');
  readonly showFootnoteMarker = input(false, { transform: booleanAttribute });

  // A withdrawal stays possible while a request is being created: the service ends it once it exists.
  protected readonly switching = userAction((on: boolean) => this.switchTo(on), { context: CONTEXT, failureKey: 'supportMode.switchFailed' });
  protected readonly withdrawing = userAction(() => this.withdrawRequest(), { context: CONTEXT, failureKey: 'supportMode.withdrawFailed' });

  async toggled(on: boolean): Promise<void> {
    try {
      await this.switching.run(on);
    } finally {
      // On only while approved, never merely because it was touched.
      const toggle = this.toggle()?.nativeElement;
      if (toggle) toggle.checked = this.support.supportModeActive();
    }
  }

  async withdraw(): Promise<void> {
    await this.withdrawing.run();
  }

  private async switchTo(on: boolean): Promise<void> {
    if (on && !this.support.supportModeActive()) {
      const confirmed = await this.alerts.confirm('supportMode.activateHeader', 'supportMode.activateMessage', 'supportMode.activateConfirm', {
        minutes: SESSION_MINUTES,
      });
      if (confirmed) await this.support.createSupportRequest();
    } else if (!on && this.support.supportModeActive()) {
      const confirmed = await this.alerts.confirm('supportMode.deactivateHeader', 'supportMode.deactivateMessage', 'supportMode.deactivateConfirm');
      if (confirmed) await this.support.deactivateSupportMode();
    }
  }

  private async withdrawRequest(): Promise<void> {
    const confirmed = await this.alerts.confirm('supportMode.withdrawHeader', 'supportMode.withdrawMessage', 'supportMode.withdrawConfirm');
    if (confirmed) await this.support.deactivateSupportMode();
  }
}
