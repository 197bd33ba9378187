import { ChangeDetectionStrategy, Component, computed, inject, viewChild } from '@angular/core';
import { IonButton } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { KnowledgeDatePopoverComponent } from '../shared/knowledge-date-popover.component';
import { KnowledgeDialogsService } from '../shared/knowledge-dialogs.service';
import { knowledgeChangeActions } from '../stores/knowledge-change';
import { RailwayUserStore } from '../user/railway-user.store';
import { UserSegmentKnowledgeService } from './user-segment-knowledge.service';

/** Update and delete of the selected segments, and the selection buttons. */
@Component({
  selector: 'client-pages-railway-knowledge-route-knowledge-selected-row-actions',
  imports: [IonButton, KnowledgeDatePopoverComponent, TranslocoPipe],
  template: `
    @if (anySelected()) {
      <ion-button class="update-button" size="small" [disabled]="changes.busy()" [attr.aria-busy]="changes.busy() || null" (click)="datePopover().open($event)">{{ 'railwayKnowledge.update' | transloco }}</ion-button>
      @if (canDelete()) {
        <ion-button class="delete-button" size="small" color="danger" [disabled]="changes.busy()" [attr.aria-busy]="changes.busy() || null" (click)="delete()">{{ 'railwayKnowledge.delete' | transloco }}</ion-button>
      }
    }
    <ion-button class="select-all" size="small" fill="outline" (click)="segments.selectAllSegments()">{{ 'railwayKnowledge.selectAll' | transloco }}</ion-button>
    <ion-button class="deselect-all" size="small" fill="outline" (click)="segments.resetSelectedSegments()">{{ 'railwayKnowledge.deselectAll' | transloco }}</ion-button>
    <client-pages-railway-knowledge-date-popover (picked)="update($event)" />
  `,
  styles: ':host { display: flex; align-items: center; gap: 0.25rem; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SegmentRowActionsComponent {
  protected readonly segments = inject(UserSegmentKnowledgeService);
  private readonly dialogs = inject(KnowledgeDialogsService);
  private readonly users = inject(RailwayUserStore);
  protected readonly datePopover = viewChild.required(KnowledgeDatePopoverComponent);
  protected readonly anySelected = computed(() => this.segments.selectedSegmentIds().size > 0);
  protected readonly canDelete = computed(() => this.users.checkUserRights(this.users.currentUser().userRights.railwayKnowledge, 'create'));

  protected readonly changes = knowledgeChangeActions(
    'SegmentRowActions',
    async (day) => {
      if (await this.dialogs.confirm('railwayKnowledge.updateSelectedKnowledge', 'railwayKnowledge.updateSelectedKnowledgeConfirmMessage')) {
        await this.segments.updateKnowledge(day);
      }
    },
    async () => {
      if (!(await this.dialogs.confirm('railwayKnowledge.deleteSelectedKnowledge', 'railwayKnowledge.deleteSelectedKnowledgeConfirmMessage'))) return;
      // The second header is the first one's message.
      if (!(await this.dialogs.confirm('railwayKnowledge.deleteSelectedKnowledgeConfirmMessage', 'railwayKnowledge.deleteSelectedKnowledgeConfirmMessage2'))) return;
      await this.segments.deleteKnowledge();
    },
  );

  async update(day: Date): Promise<void> {
    await this.changes.update.run(day);
  }

  async delete(): Promise<void> {
    await this.changes.remove.run();
  }
}
