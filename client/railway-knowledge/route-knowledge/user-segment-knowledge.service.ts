import { Injectable, computed, inject, signal } from '@angular/core';

import type { LineInformation, UserSegmentKnowledge } from '../backend/railway-models';
import { RouteKnowledgeService } from '../backend/route-knowledge.service';
import { KnowledgeState } from '../stores/knowledge-kinds';
import { injectChangeToasts, reportedChange } from '../stores/knowledge-change';

// Sentences, not keys: the translator finds none and shows them as they are, in every language.
export const SEGMENT_RESULTS = {
  updated: 'Successfully updated the selected knowledges.',
  notUpdated: 'Failed to update the selected knowledges.',
  deleted: 'Successfully deleted the selected knowledges.',
  notDeleted: 'Failed to delete the selected knowledges.',
} as const;

/** The segments of one open line with their selection; each segment table has its own. */
@Injectable()
export class UserSegmentKnowledgeService {
  private readonly service = inject(RouteKnowledgeService);
  private readonly toasts = injectChangeToasts();
  private readonly segments = signal<readonly UserSegmentKnowledge[]>([]);
  private loads = 0;

  readonly line = signal<LineInformation | undefined>(undefined);
  readonly filterForSoonExpiringKnowledge = signal(false);
  /** In the order of selection. */
  readonly selectedSegmentIds = signal<ReadonlySet<number>>(new Set());

  readonly userSegmentKnowledgeInformation = computed(() => {
    const all = this.segments();
    return this.filterForSoonExpiringKnowledge() ? all.filter((segment) => segment.knowledgeState === KnowledgeState.Endangered) : all;
  });

  setLine(line: LineInformation | undefined): void {
    this.line.set(line);
    void this.load();
  }

  setFilterForSoonExpiringKnowledge(on: boolean): void {
    this.filterForSoonExpiringKnowledge.set(on);
  }

  segmentSelectCheckboxChange(segmentId: number, selected: boolean): void {
    const next = new Set(this.selectedSegmentIds());
    if (selected) next.add(segmentId);
    else next.delete(segmentId);
    this.selectedSegmentIds.set(next);
  }

  selectAllSegments(): void {
    this.selectedSegmentIds.set(new Set(this.userSegmentKnowledgeInformation().map((segment) => segment.segmentId)));
  }

  resetSelectedSegments(): void {
    this.selectedSegmentIds.set(new Set());
  }

  /** Hidden but selected segments are updated too. */
  async updateKnowledge(date: Date): Promise<void> {
    await this.change(() => this.service.updateUserSegmentKnowledge([...this.selectedSegmentIds()], date), SEGMENT_RESULTS.updated, SEGMENT_RESULTS.notUpdated);
  }

  async deleteKnowledge(): Promise<void> {
    await this.change(() => this.service.deleteUserSegmentKnowledge([...this.selectedSegmentIds()]), SEGMENT_RESULTS.deleted, SEGMENT_RESULTS.notDeleted);
  }

  private async change(send: () => Promise<unknown>, success: string, failure: string): Promise<void> {
    if (this.selectedSegmentIds().size === 0) return;
    await reportedChange(this.toasts, send, { success, failure }, () => {
      this.resetSelectedSegments();
      void this.load();
    });
  }

  private async load(): Promise<void> {
    const load = ++this.loads;
    const line = this.line();
    let segments: readonly UserSegmentKnowledge[] = [];
    try {
      segments = line ? await this.service.getUserSegmentKnowledgeForLineInformation(line) : [];
    } catch {
      // No rows and no message; opening the line again retries.
    }
    if (load === this.loads) this.segments.set(segments);
  }
}
