import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { TranslocoPipe } from '@jsverse/transloco';

import { ColListComponent } from '../../ui-components/col-list/col-list.component';
import type { FormListItem } from './form-list-items';
import { FormDataService } from './form-data.service';
import { FormsListComponent } from './forms-list.component';
import { FormsSelectionTabsComponent } from './forms-selection-tabs.component';
import { type FormsTab, FormsViewerService } from './forms-viewer.service';

/** The left column: the tabs over the grouped list. */
@Component({
  selector: 'client-pages-forms-selection',
  imports: [ColListComponent, FormsSelectionTabsComponent, FormsListComponent, TranslocoPipe],
  template: `
    <tamorlink-ui-components-col-list [title]="'formsPage.forms' | transloco" [contentScrollY]="false">
      <div class="selection-stack">
        <client-pages-forms-selection-tabs [tabs]="viewer.tabs()" [selectedTab]="viewer.currentTab()" (selectedTabChange)="selectTab($event)" />
        <client-pages-forms-list [groupedList]="viewer.groupedForms()" [currentSelection]="viewer.currentSelection()" (entryAction)="select($event.item)" />
      </div>
    </tamorlink-ui-components-col-list>
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
    }
    .selection-stack {
      display: flex;
      flex-direction: column;
      height: 100%;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FormsSelectionComponent {
  protected readonly viewer = inject(FormsViewerService);
  private readonly data = inject(FormDataService);

  protected selectTab(key: FormsTab): void {
    this.viewer.selectTab(key);
  }

  protected async select(item: FormListItem): Promise<void> {
    if (await this.data.isAllowedToNavigate()) this.viewer.selectFormFromItemType(item);
  }
}
