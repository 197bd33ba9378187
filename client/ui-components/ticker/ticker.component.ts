import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/** The running ticker line; server texts are bound as text, never as markup. */
@Component({
  selector: 'tamorlink-ui-components-ticker',
  template: `
    <div class="ticker-bar">
      <div class="ticker-line">
        @for (message of messages(); track $index; let last = $last) {
          <span class="ticker-message">{{ message }}</span>
          @if (!last) {
            <span class="ticker-separator" aria-hidden="true">+++</span>
          }
        }
      </div>
    </div>
  `,
  styles: `
    :host {
      display: block;
      width: 100%;
    }
    .ticker-bar {
      width: 100%;
      height: 48px;
      overflow: hidden;
      background: #cf3c4f;
      color: #ffffff;
      font-weight: bold;
      font-size: 16px;
      white-space: nowrap;
      display: flex;
      align-items: center;
    }
    .ticker-line {
      display: inline-block;
      padding-left: 100%;
      animation: ticker-run 15s linear infinite;
    }
    .ticker-separator {
      margin: 0 16px;
      opacity: 0.5;
    }
    @keyframes ticker-run {
      from {
        transform: translateX(0);
      }
      to {
        transform: translateX(-100%);
      }
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TickerComponent {
  readonly messages = input.required<readonly string[]>();
}
