import { NgTemplateOutlet } from '@angular/common';
import { ChangeDetectionStrategy, Component, DestroyRef, computed, effect, inject, input, output, signal, untracked, viewChild } from '@angular/core';
import { IonChip, IonIcon, IonItem, IonItemOption, IonItemOptions, IonItemSliding, IonLabel } from '../../core/ionic/ionic';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';

import { DocFileDisplayNamePipe } from '../../core/pipes/doc-file-display-name.pipe';
import { formatFileSize } from '../../core/pipes/file-size.pipe';
import { highlightSearchTerm } from '../../core/pipes/highlight-search-term.pipe';
import { ConfirmationRequestHelper } from '../confirmations/confirmation-request.helper';
import { DocFileListItemPathComponent } from './doc-file-list-item-path.component';
import { DocFileListItemValidityInfosComponent } from './doc-file-list-item-validity-infos.component';
import { type FileListEntry, type SlidingOption, isFolder } from './file-list-entry';
import { SiteIconService } from './site-icon.service';

/** The swipe options of one side that apply to the entry. */
export function optionsFor(entry: FileListEntry, options: readonly SlidingOption[], side: 'start' | 'end'): SlidingOption[] {
  const availableOnDemand = !isFolder(entry) && entry.onDemand === true && entry.isAvailable === true;
  return options.filter((option) => option.side === side && (!option.showOnlyOnAvailableOnDemandFile || availableOnDemand));
}

/** One entry of a document list: icon, name, validity, size, path, tags, markers, swipe actions. */
@Component({
  selector: 'tamorlink-ui-components-doc-file-list-item',
  imports: [
    NgTemplateOutlet,
    IonItemSliding,
    IonItem,
    IonItemOptions,
    IonItemOption,
    IonIcon,
    IonLabel,
    IonChip,
    TranslocoPipe,
    DocFileListItemValidityInfosComponent,
    DocFileListItemPathComponent,
  ],
  providers: [DocFileDisplayNamePipe],
  templateUrl: './doc-file-list-item.component.html',
  styleUrl: './doc-file-list-item.component.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DocFileListItemComponent {
  private readonly confirmations = inject(ConfirmationRequestHelper);
  private readonly texts = inject(TranslocoService);
  private readonly displayName = inject(DocFileDisplayNamePipe);
  private readonly icons = inject(SiteIconService);

  readonly listEntry = input.required<FileListEntry>();
  readonly slidingOptions = input<readonly SlidingOption[]>([]);
  readonly isActive = input(false);
  readonly hasFile = input(true);
  readonly showPath = input(false);
  readonly highlightTerm = input('');
  readonly entryAction = output<string>();

  private readonly sliding = viewChild(IonItemSliding);
  protected readonly siteIcon = signal<string | undefined>(undefined);

  protected readonly folder = computed(() => isFolder(this.listEntry()));
  protected readonly iconName = computed(() => {
    const entry = this.listEntry();
    if (entry.websiteUrl !== undefined) return 'earth-outline';
    if (entry.syncReport) return `${entry.syncReport.iconName}-outline`;
    return isFolder(entry) ? 'folder-outline' : 'document-outline';
  });
  protected readonly nameMarkup = computed(() => highlightSearchTerm(this.displayName.transform(this.listEntry()), this.highlightTerm()));
  protected readonly needsConfirmation = computed(() => {
    const entry = this.listEntry();
    return (
      !isFolder(entry) &&
      (!entry.syncReport || entry.syncReport.fileListItem !== undefined) &&
      this.confirmations.needsConfirmation(entry.uuid)
    );
  });
  protected readonly unreadReport = computed(() => this.listEntry().syncReport?.fileListItem?.read === false);
  protected readonly fileLine = computed(() => {
    const entry = this.listEntry();
    if (isFolder(entry) || !entry.size || entry.size <= 0) return undefined;
    return `${(entry.fileType ?? '').toUpperCase()} - ${formatFileSize(entry.size, this.texts.activeLang())}`;
  });
  protected readonly showsPath = computed(() => !this.folder() && (this.showPath() || this.listEntry().dossierItem !== undefined));
  protected readonly startOptions = computed(() => optionsFor(this.listEntry(), this.slidingOptions(), 'start'));
  protected readonly endOptions = computed(() => optionsFor(this.listEntry(), this.slidingOptions(), 'end'));

  constructor() {
    // One icon request per shown site; a new entry cancels the pending one and releases the old icon.
    let pending: AbortController | undefined;
    let shownUrl: string | undefined;
    const release = () => {
      pending?.abort();
      if (shownUrl) URL.revokeObjectURL(shownUrl);
      shownUrl = undefined;
    };
    // The address alone: the same entry shown anew (a list read again) keeps its icon.
    const websiteUrl = computed(() => this.listEntry().websiteUrl);
    effect(() => {
      const url = websiteUrl();
      untracked(() => {
        release();
        this.siteIcon.set(undefined);
        if (url === undefined) return;
        const cancel = (pending = new AbortController());
        void this.icons.iconOf(url, cancel.signal).then((blob) => {
          if (!blob || cancel.signal.aborted) return;
          shownUrl = URL.createObjectURL(blob);
          this.siteIcon.set(shownUrl);
        });
      });
    });
    inject(DestroyRef).onDestroy(release);
  }

  protected choose(option: SlidingOption): void {
    this.entryAction.emit(option.emitAction);
    void this.sliding()?.close();
  }
}
