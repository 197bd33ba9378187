import { InjectionToken, type Signal, signal } from '@angular/core';

/** The ticks of one knowledge page, discarded with it; kept after a failed change. */
export abstract class KnowledgeTicks {
  readonly selectedIds = signal<ReadonlySet<number>>(new Set());

  protected abstract sendUpdate(ids: readonly number[], date: Date): Promise<boolean>;
  protected abstract sendDelete(ids: readonly number[]): Promise<boolean>;

  tick(id: number, on: boolean): void {
    const next = new Set(this.selectedIds());
    if (on) next.add(id);
    else next.delete(id);
    this.selectedIds.set(next);
  }

  reset(): void {
    this.selectedIds.set(new Set());
  }

  /** Ticked rows a filter hides are changed too. */
  async updateKnowledge(date: Date): Promise<void> {
    if (this.selectedIds().size > 0 && (await this.sendUpdate([...this.selectedIds()], date))) this.reset();
  }

  async deleteKnowledge(): Promise<void> {
    if (this.selectedIds().size > 0 && (await this.sendDelete([...this.selectedIds()]))) this.reset();
  }
}

export interface KnowledgeColumn<Row> {
  readonly headerKey: string;
  readonly cell: (row: Row) => string | null | undefined;
}

/** What makes the generic table and its row actions the page of one knowledge kind. */
export interface KnowledgeTableConfig<Row> {
  readonly kind: string;
  readonly columns: readonly KnowledgeColumn<Row>[];
  readonly rows: Signal<readonly Row[]>;
  readonly rowId: (row: Row) => number;
  readonly tickable: (row: Row) => boolean;
  readonly rowClasses: (row: Row) => string;
  readonly updateAlert: readonly [header: string, message: string];
  readonly deleteAlert: readonly [header: string, message: string];
  readonly canDelete: Signal<boolean>;
  readonly ticks: KnowledgeTicks;
}

export const KNOWLEDGE_TABLE = new InjectionToken<KnowledgeTableConfig<unknown>>('KNOWLEDGE_TABLE');
