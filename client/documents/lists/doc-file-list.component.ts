import { NgTemplateOutlet } from '@angular/common';
import { ChangeDetectionStrategy, Component, ElementRef, computed, contentChildren, inject, input, linkedSignal, output, viewChild } from '@angular/core';
import { IonInfiniteScroll, IonInfiniteScrollContent, IonItemDivider, IonLabel, IonList } from '../../core/ionic/ionic';

import type { ViewerSelection } from '../viewers/viewer-selection';
import { TemplateNameDirective, templatesByName } from '../../ui-components/template-name/template-name.directive';
import { DocFileListItemComponent } from './doc-file-list-item.component';
import { DocFileListService, hasFile } from './doc-file-list.service';
import { type EntryAction, type FileListEntry, type FileListGroup, type ListEntries, type SlidingOption, isGrouped } from './file-list-entry';

export const PAGE_SIZE = 50;

/** File entries, flat (paged by infinite scroll) or in titled groups. */
@Component({
  selector: 'tamorlink-ui-components-doc-file-list',
  imports: [NgTemplateOutlet, IonList, IonItemDivider, IonLabel, IonInfiniteScroll, IonInfiniteScrollContent, DocFileListItemComponent],
  providers: [DocFileListService],
  templateUrl: './doc-file-list.component.html',
  styles: `
    :host {
      display: block;
    }
    .doc-file-group-title {
      font-size: 12px;
      text-transform: uppercase;
      letter-spacing: 0.2em;
      color: var(--ion-color-medium);
    }
  `,
  host: { '(document:click)': 'closeOpenOptions($event)' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DocFileListComponent {
  private readonly marks = inject(DocFileListService);
  private readonly host: HTMLElement = inject(ElementRef).nativeElement;

  readonly listEntries = input.required<ListEntries>();
  readonly slidingOptions = input<readonly SlidingOption[]>([]);
  readonly activeEntries = input<readonly ViewerSelection[]>();
  readonly showPath = input(false);
  readonly highlightTerm = input('');
  readonly entryAction = output<EntryAction>();

  private readonly templates = contentChildren(TemplateNameDirective, { descendants: true });
  private readonly list = viewChild(IonList);
  protected readonly templateByName = computed(() => templatesByName(this.templates()));

  protected readonly groups = computed<readonly FileListGroup[] | undefined>(() => {
    const entries = this.listEntries();
    return isGrouped(entries) ? entries : undefined;
  });
  private readonly flat = computed<readonly FileListEntry[]>(() => {
    const entries = this.listEntries();
    return isGrouped(entries) ? [] : entries;
  });
  /** Starts at one page again whenever the entries change. */
  protected readonly shownCount = linkedSignal({ source: this.flat, computation: (entries) => Math.min(PAGE_SIZE, entries.length) });
  protected readonly shown = computed(() => this.flat().slice(0, this.shownCount()));
  protected readonly complete = computed(() => this.shownCount() >= this.flat().length);

  constructor() {
    this.marks.connect(this.listEntries, this.activeEntries);
  }

  protected isActive(entry: FileListEntry): boolean {
    return this.marks.isActive(entry);
  }

  protected hasFile(entry: FileListEntry): boolean {
    return hasFile(entry);
  }

  protected showMore(event: Event): void {
    this.shownCount.update((count) => Math.min(count + PAGE_SIZE, this.flat().length));
    void (event.target as HTMLIonInfiniteScrollElement).complete();
  }

  protected emit(action: string, entry: FileListEntry): void {
    this.entryAction.emit({ action, entry });
  }

  /** A click outside the rows, or on their options, closes the open swipe options. */
  protected closeOpenOptions(event: Event): void {
    const target = event.target instanceof Element ? event.target : null;
    const row = target?.closest('ion-item-sliding');
    if (row && this.host.contains(row) && !target?.closest('ion-item-options')) return;
    void this.list()?.closeSlidingItems();
  }
}
