import { ChangeDetectionStrategy, Component, computed, input, output } from '@angular/core';
import { IonIcon } from '../../core/ionic/ionic';

export type AlertBoxVariant = 'success' | 'danger' | 'warning';

/** A coloured message box; the texts are shown as text, never as markup. */
@Component({
  selector: 'tamorlink-ui-components-alert-box',
  imports: [IonIcon],
  template: `
    <div [class]="'alert-box alert-box-' + variant()" role="alert">
      <ion-icon class="alert-box-icon" [name]="icon()" aria-hidden="true" />
      <div class="alert-box-texts">
        <strong class="alert-box-title">{{ title() }}</strong>
        @if (description()) {
          <span class="alert-box-description">{{ description() }}</span>
        }
      </div>
      @if (allowClose()) {
        <ion-icon class="alert-box-close" name="close-outline" role="button" (click)="closeAlert.emit()" />
      }
    </div>
  `,
  styles: `
    .alert-box {
      display: flex;
      flex-direction: row;
      align-items: center;
      padding: 12px 16px;
      margin: 12px 0;
      border-radius: 6px;
    }
    .alert-box-success {
      background: var(--qv-message-success-background);
      color: var(--qv-message-success-text);
    }
    .alert-box-danger {
      background: var(--qv-message-danger-background);
      color: var(--qv-message-danger-text);
    }
    .alert-box-warning {
      background: var(--qv-message-warning-background);
      color: var(--qv-message-warning-text);
    }
    .alert-box-icon {
      flex: none;
      font-size: 24px;
      margin-right: 12px;
      color: inherit;
    }
    .alert-box-texts {
      flex: 1 1 auto;
      display: flex;
      flex-direction: column;
      min-width: 0;
    }
    .alert-box-title {
      font-weight: bold;
    }
    .alert-box-close {
      flex: none;
      font-size: 24px;
      margin-left: 12px;
      cursor: pointer;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class AlertBoxComponent {
  readonly variant = input.required<AlertBoxVariant>();
  readonly title = input.required<string>();
  readonly description = input('');
  readonly allowClose = input(false);
  readonly closeAlert = output<void>();

  protected readonly icon = computed(() => (this.variant() === 'success' ? 'checkmark-outline' : 'warning-outline'));
}
