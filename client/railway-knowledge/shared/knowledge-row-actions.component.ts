import { ChangeDetectionStrategy, Component, computed, inject, viewChild } from '@angular/core';
import { IonButton } from '@ionic/angular/standalone';
import { TranslocoPipe } from '@jsverse/transloco';

import { KnowledgeDatePopoverComponent } from './knowledge-date-popover.component';
import { KnowledgeDialogsService } from './knowledge-dialogs.service';
import { KNOWLEDGE_TABLE } from './knowledge-table';

/** Update and delete of the ticked rows, each after its confirmation. */
@Component({
  selector: 'client-pages-railway-knowledge-knowledge-row-actions',
  imports: [IonButton, KnowledgeDatePopoverComponent, TranslocoPipe],
  template: `
    @if (anyTicked()) {
      <ion-button class="update-button" (click)="datePopover().open($event)">{{ 'railwayKnowledge.updateKnowledge' | transloco }}</ion-button>
      @if (config.canDelete()) {
        <ion-button class="delete-button" color="danger" (click)="delete()">{{ 'railwayKnowledge.deleteKnowledge' | transloco }}</ion-button>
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

  async update(day: Date): Promise<void> {
    if (await this.dialogs.confirm(...this.config.updateAlert)) await this.config.ticks.updateKnowledge(day);
  }

  async delete(): Promise<void> {
    if (await this.dialogs.confirm(...this.config.deleteAlert)) await this.config.ticks.deleteKnowledge();
  }
}
