import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

import { IconComponent } from '../../../ui-components/icon/icon.component';
import type { DasAdvice } from '../drive-advisory-records';
import { adviceClasses, placeText, reasonIcon, speedText } from './advisory-display';

/** One driving advice: why, how fast and where, in an arrow pointing ahead. */
@Component({
  selector: 'tamorlink-ui-components-drive-advisory-das-advice-view',
  imports: [IconComponent],
  template: `
    @let classes = boxClasses();
    @if (icon(); as icon) {
      <div class="icon-box" [class.no-speed]="classes.icon === 'no-speed'" [class.reason-only]="classes.icon === 'reason-only'">
        <tamorlink-ui-components-icon [icon]="icon" [externalIcon]="true" />
      </div>
    }
    @if (speed(); as speed) {
      <div class="speed-box" [class.no-reason]="classes.speed === 'no-reason'" [class.speed-only]="classes.speed === 'speed-only'">{{ speed }}</div>
    }
    @if (place()) {
      <div class="place">{{ place() }}</div>
    }
  `,
  styles: `
    :host {
      display: flex;
      align-items: center;
      gap: 8px;
      width: max-content;
      min-width: 196px;
      max-width: calc(100vw - 220px);
      height: 100%;
      padding: 0 20px;
      box-sizing: border-box;
      background: var(--advisory-advice-background);
      color: var(--advisory-text);
      clip-path: polygon(0 0, calc(100% - 16px) 0, 100% 50%, calc(100% - 16px) 100%, 0 100%, 16px 50%);
    }
    .icon-box {
      display: flex;
      justify-content: flex-end;
      flex: 0 0 auto;
      max-width: 52px;
      padding-right: 8px;
      font-size: 32px;
    }
    .icon-box.no-speed {
      max-width: 44px;
      padding-right: 0;
    }
    .icon-box.reason-only {
      flex: 1 1 auto;
      max-width: none;
      justify-content: center;
      padding-right: 0;
    }
    .speed-box {
      display: flex;
      align-items: center;
      justify-content: center;
      flex: 0 0 auto;
      height: 36px;
      min-width: 36px;
      padding: 0 4px;
      box-sizing: border-box;
      border-radius: 4px;
      background: var(--ion-color-primary);
      color: var(--ion-color-primary-contrast);
      font-size: 16px;
      font-weight: bold;
    }
    .speed-box.speed-only {
      margin: 0 auto;
    }
    .speed-box.no-reason {
      margin-left: 8px;
    }
    .place {
      min-width: 0;
      max-height: 28px;
      font-size: 12px;
      line-height: 14px;
      overflow: hidden;
      overflow-wrap: anywhere;
      display: -webkit-box;
      -webkit-box-orient: vertical;
      -webkit-line-clamp: 2;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DasAdviceViewComponent {
  readonly dasAdvice = input.required<DasAdvice>();

  protected readonly icon = computed(() => reasonIcon(this.dasAdvice().reasonCode));
  protected readonly speed = computed(() => speedText(this.dasAdvice().optimalSpeed));
  protected readonly place = computed(() => placeText(this.dasAdvice().location));
  protected readonly boxClasses = computed(() => adviceClasses(!!this.icon(), !!this.speed(), !!this.place()));
}
