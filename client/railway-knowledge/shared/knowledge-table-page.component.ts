import { ChangeDetectionStrategy, Component } from '@angular/core';

import { ExportToUserFileBoxButtonComponent } from '../toolbar/export-to-userfilebox-button.component';
import { SoonExpiringSwitcherComponent } from '../toolbar/soon-expiring-switcher.component';
import { KnowledgeRowActionsComponent } from './knowledge-row-actions.component';
import { KnowledgeTableComponent } from './knowledge-table.component';

/** The layout of the station and loco-type pages: toolbar above the table. */
@Component({
  selector: 'client-pages-railway-knowledge-knowledge-table-page',
  imports: [ExportToUserFileBoxButtonComponent, KnowledgeRowActionsComponent, KnowledgeTableComponent, SoonExpiringSwitcherComponent],
  template: `
    <div class="knowledge-toolbar">
      <client-pages-railway-knowledge-soon-expiring-switcher />
      <div class="knowledge-toolbar-end">
        <client-pages-railway-knowledge-knowledge-row-actions />
        <client-pages-railway-knowledge-export-to-userfilebox-button />
      </div>
    </div>
    <client-pages-railway-knowledge-knowledge-table class="knowledge-table-area" />
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
    }
    .knowledge-toolbar {
      display: flex;
      align-items: center;
      justify-content: space-between;
      padding: 1rem;
    }
    .knowledge-toolbar-end {
      display: flex;
      align-items: center;
      gap: 1rem;
    }
    .knowledge-table-area {
      flex: 1 1 auto;
      min-height: 0;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class KnowledgeTablePageComponent {}
