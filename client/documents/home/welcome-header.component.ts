import { formatDate } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, inject, input, linkedSignal } from '@angular/core';
import { TranslocoPipe } from '@jsverse/transloco';

import { DateService } from '../../core/clock/date.service';
import { DeviceStore } from '../../core/device/device.store';
import { greetingKey } from './home-content';

/** The greeting band: picture, logo, today's date and a greeting for the time of day. */
@Component({
  selector: 'client-pages-home-welcome-header',
  imports: [TranslocoPipe],
  template: `
    <div class="welcome-header" [style.background-image]="'url(' + imageUrl() + ')'">
      <div class="welcome-content">
        @if (shownLogo(); as logo) {
          <div class="welcome-logo"><img [src]="logo" alt="" (error)="shownLogo.set(undefined)" /></div>
        }
        <div class="welcome-texts">
          <div class="welcome-date">{{ today() }}</div>
          <h1 class="welcome-greeting">{{ greeting() | transloco }}!</h1>
        </div>
      </div>
    </div>
  `,
  styles: `
    .welcome-header {
      position: relative;
      height: 126px;
      background-size: cover;
      background-position: center;
    }
    .welcome-content {
      position: absolute;
      top: 58px;
      left: 16px;
      display: flex;
      align-items: center;
      gap: 12px;
      color: #fff;
    }
    .welcome-logo {
      width: 48px;
      height: 48px;
      background: #fff;
      border-radius: 4px;
      display: flex;
      align-items: center;
      justify-content: center;
      overflow: hidden;
    }
    .welcome-logo img {
      max-width: 100%;
      max-height: 100%;
    }
    .welcome-greeting {
      margin: 0;
      font-size: 20px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class WelcomeHeaderComponent {
  private readonly dates = inject(DateService);
  private readonly device = inject(DeviceStore);

  readonly imageUrl = input.required<string>();
  readonly logoUrl = input<string>();

  /** A logo that fails to load as an image is not shown. */
  protected readonly shownLogo = linkedSignal(() => this.logoUrl());
  protected readonly greeting = computed(() => greetingKey(this.dates.currentHour()));
  protected readonly today = computed(() => {
    const date = this.dates.currentDate();
    const tag = this.device.languageInfo()?.languageTag;
    try {
      return formatDate(date, 'fullDate', tag ?? 'en-US');
    } catch {
      // A language without registered locale data.
      return formatDate(date, 'fullDate', 'en-US');
    }
  });
}
