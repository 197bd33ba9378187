import { ChangeDetectionStrategy, Component, computed, inject, viewChild } from '@angular/core';
import { IonButton } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { knowledgeChangeActions } from '../stores/knowledge-change';
import { KnowledgeDatePopoverComponent } from './knowledge-date-popover.component';
import { KnowledgeDialogsService } from './knowledge-dialogs.service';
import { KNOWLEDGE_TABLE } from './knowledge-table';

/** Update and delete of the ticked rows, each after its confirmation. */
@Component({
  selector: 'client-pages-railway-knowledge-knowledge-row-actions',
  imports: [IonButton, KnowledgeDatePopoverComponent, TranslocoPipe],
  template: `
    @if (anyTicked()) {
      <ion-button class="update-button" [disabled]="changes.busy()" [attr.aria-busy]="changes.busy() || null" (click)="datePopover().open($event)">{{ 'railwayKnowledge.updateKnowledge' | transloco }}</ion-button>
      @if (config.canDelete()) {
        <ion-button class="delete-button" color="danger" [disabled]="changes.busy()" [attr.aria-busy]="changes.busy() || null" (click)="delete()">{{ 'railwayKnowledge.deleteKnowledge' | transloco }}</ion-button>
      }
    }
    <client-pages-railway-knowledge-date-popover (picked)="update($event)" />
  `,
  styles: ':host { display: flex; align-items: center; gap: 0.25rem; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class KnowledgeRowActionsComponent {
  protected readonly config = inject(KNOWLEDGE_TABLE);
  private readonly dialogs = inject(KnowledgeDialogsService);
  protected readonly datePopover = viewChild.required(KnowledgeDatePopoverComponent);
  protected readonly anyTicked = computed(() => this.config.ticks.selectedIds().size > 0);

  protected readonly changes = knowledgeChangeActions(
    'KnowledgeRowActions',
    async (day) => {
      if (await this.dialogs.confirm(...this.config.updateAlert)) await this.config.ticks.updateKnowledge(day);
    },
    async () => {
      if (await this.dialogs.confirm(...this.config.deleteAlert)) await this.config.ticks.deleteKnowledge();
    },
  );

  async update(day: Date): Promise<void> {
    await this.changes.update.run(day);
  }

  async delete(): Promise<void> {
    await this.changes.remove.run();
  }
}
