import { ChangeDetectionStrategy, Component, inject, input, model } from '@angular/core';

import { FormDataService } from './form-data.service';
import type { FormsTab, FormsTabEntry } from './forms-viewer.service';

/** The tab bar; a change waits for the leave guard. */
@Component({
  selector: 'client-pages-forms-selection-tabs',
  template: `
    <div class="tab-bar" role="tablist">
      @for (tab of tabs(); track tab.key) {
        <button
          type="button"
          role="tab"
          class="tab-button"
          [attr.data-tab]="tab.key"
          [class.selected]="tab.key === selectedTab()"
          [attr.aria-selected]="tab.key === selectedTab()"
          [disabled]="data.busy()"
          (click)="choose(tab.key)"
        >
          {{ tab.title }}@if (tab.count !== 0) { ({{ tab.count }})}
        </button>
      }
    </div>
  `,
  styles: `
    .tab-bar {
      display: flex;
      height: 36px;
      margin-top: 10px;
    }
    .tab-button {
      flex: 1 1 0;
      background: none;
      border: 0;
      border-bottom: 2px solid var(--ion-color-light);
      font: inherit;
      color: inherit;
      cursor: pointer;
    }
    .tab-button.selected {
      border-bottom-color: var(--ion-color-primary);
    }
    .tab-button:disabled {
      opacity: 0.5;
      cursor: default;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FormsSelectionTabsComponent {
  readonly tabs = input.required<readonly FormsTabEntry[]>();
  readonly selectedTab = model.required<FormsTab>();
  protected readonly data = inject(FormDataService);

  protected async choose(key: FormsTab): Promise<void> {
    if (await this.data.isAllowedToNavigate()) this.selectedTab.set(key);
  }
}
