import { Injectable, computed, inject, linkedSignal, signal } from '@angular/core';
import { TranslocoService } from '@jsverse/transloco';
import { v4 as uuidv4 } from 'uuid';

import type { DraftForm, FormValue, OpenDraft, SyncForm } from '../forms.model';
import { FormsStore } from '../store/forms.store';
import { type FormListGroup, type FormListItem, completedGroups, draftListItem, publishedGroups } from './form-list-items';

export type FormsTab = 'forms' | 'completed';

export interface FormsTabEntry {
  readonly key: FormsTab;
  readonly title: string;
  readonly count: number;
}

/**
 * The forms page's tab, selection and open draft. It lives as long as the program, so the page
 * opens again on the tab and entry the user left.
 */
@Injectable({ providedIn: 'root' })
export class FormsViewerService {
  private readonly store = inject(FormsStore);
  private readonly texts = inject(TranslocoService);

  private readonly tab = signal<FormsTab>('forms');
  private readonly selection = signal<FormListItem | null>(null);
  private readonly running = signal(false);

  private readonly completed = computed(() => completedGroups(this.store.allDrafts()));

  readonly tabs = computed<FormsTabEntry[]>(() => [
    { key: 'forms', title: this.texts.translate('formsPage.forms'), count: this.store.forms().length },
    { key: 'completed', title: this.texts.translate('formsPage.completed'), count: this.completed().reduce((sum, group) => sum + group.items.length, 0) },
  ]);
  readonly currentTab = this.tab.asReadonly();
  readonly groupedForms = computed<FormListGroup[]>(() => (this.tab() === 'forms' ? publishedGroups(this.store.forms()) : this.completed()));
  readonly currentListItemSelection = this.selection.asReadonly();
  readonly currentSelection = computed(() => this.selection()?.uid ?? null);
  readonly currentForm = computed<SyncForm | undefined>(() => {
    const item = this.selection();
    return item ? this.store.getFormById(item.formId, item.revision) : undefined;
  });

  private readonly selectedDraft = computed<DraftForm | undefined>(() => {
    const item = this.selection();
    if (!item) return undefined;
    const draft = this.store.getDraftByUid(item.uid);
    if (item.formSynchronizedAt !== undefined) return draft?.state === 'synchronized' ? draft : undefined;
    return draft;
  });

  /** The open draft: the selected one as the store holds it, until the fill action replaces it. */
  readonly currentDraftData = linkedSignal<DraftForm | undefined, OpenDraft | undefined>({
    source: this.selectedDraft,
    computation: (draft) => draft,
  });

  readonly busy = computed(() => this.running() || this.store.formsBusy());

  selectFormFromItemType(item: FormListItem | null | undefined): void {
    this.selection.set(item ?? null);
  }

  selectTab(key: string): void {
    if (key !== 'forms' && key !== 'completed') return;
    this.selection.set(null);
    this.tab.set(key);
  }

  selectDraftByUid(uid: string): void {
    const draft = this.store.getDraftByUid(uid);
    if (!draft) return;
    this.tab.set('completed');
    this.selection.set(this.createFormListItemType(draft, draft.synchronizedAt));
  }

  createFormListItemType(draft: DraftForm, synchronizedAt?: Date): FormListItem {
    return draftListItem(draft, synchronizedAt);
  }

  /** Saves the values: over the selected draft when there is one, else as a new draft. */
  async createOrSaveDraft(value: FormValue): Promise<void> {
    const form = this.currentForm();
    if (!form) return;
    const uid = this.selection()?.uid;
    const stored = uid ? this.store.getDraftByUid(uid) : undefined;
    if (stored) {
      await this.store.updateDraft({ ...stored, formData: structuredClone(value), createdAt: new Date() });
    } else {
      await this.store.createDraft(value, form);
    }
  }

  /** Runs the action unless one already runs; the page is busy meanwhile. */
  async runAction<T>(action: () => Promise<T>): Promise<T | undefined> {
    if (this.busy()) return undefined;
    this.running.set(true);
    try {
      return await action();
    } finally {
      this.running.set(false);
    }
  }

  /**
   * Opens a copy of the draft whose listed fields are blank (signatures are never carried over);
   * into an open draft only its values go.
   */
  setCurrentDraftData(draft: DraftForm | OpenDraft | undefined, blankFieldIds: readonly string[]): void {
    if (!draft) {
      this.currentDraftData.set(undefined);
      return;
    }
    const formData: FormValue = structuredClone(draft.formData);
    for (const id of blankFieldIds) formData[id] = '';
    const open = this.currentDraftData();
    this.currentDraftData.set(open ? { ...open, formData } : { ...draft, uid: uuidv4(), state: 'empty', formData });
  }
}
