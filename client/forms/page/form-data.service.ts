import { DestroyRef, Injectable, Injector, computed, effect, inject, signal, untracked } from '@angular/core';
import { AlertController, ModalController } from '../../core/ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';

import { ToastService } from '../../core/dialogs/toast.service';
import { LoggerService } from '../../core/logging/logger.service';
import { jsonEqual } from '../../core/store/json-equal';
import { UserStore } from '../../core/user/user.store';
import { type FormModel, createForm } from '../form-model';
import { getFields } from '../form-records';
import { buildFormValue, coerceFormValue, heldFileBytes, transferMessage } from '../form-values';
import { type FormValue, type OpenDraft, type SyncForm } from '../forms.model';
import type { FormFillSelectionItem } from '../forms.model';
import { FormsStore } from '../store/forms.store';
import { type FormAction, type OpenState, actionAllowed } from './form-actions';
import { type FormInProgress, FormInProgressStorage, KEEP_DELAY_MS } from './form-in-progress';
import { FormsViewerService } from './forms-viewer.service';

const SUCCESS_MS = 2000;
const FAILED = 'formsPage.actions.failedTitle';

/** The form open on the page: its model, the actions with their guards and messages, the leave guard. */
@Injectable()
export class FormDataService {
  private readonly viewer = inject(FormsViewerService);
  private readonly store = inject(FormsStore);
  private readonly toasts = inject(ToastService);
  private readonly alerts = inject(AlertController);
  private readonly modals = inject(ModalController);
  private readonly texts = inject(TranslocoService);
  private readonly logger = inject(LoggerService);
  private readonly injector = inject(Injector);
  private readonly inProgress = inject(FormInProgressStorage);
  private readonly profile = inject(UserStore).userProfile;

  private readonly running = signal(false);
  /** Unsaved values read at the page's start, put in once their entry is open. */
  private pendingRestore: FormInProgress | undefined;
  private restoreTried = false;
  private builtFor: { form: string; draft: OpenDraft | undefined } = { form: '', draft: undefined };
  private kept = false;
  private keepTimer: ReturnType<typeof setTimeout> | undefined;
  readonly value = signal<FormValue>({});
  private readonly model = signal<FormModel>(createForm(null, null, this.value, this.injector));

  readonly busy = computed(() => this.running() || this.viewer.busy());
  readonly currentForm = this.viewer.currentForm;
  readonly formViewerData = computed(() => ({ syncForm: this.currentForm(), formData: this.model() }));
  readonly formValid = computed(() => !!this.currentForm() && this.model()().valid());
  readonly formDirty = computed(() => this.model()().dirty());
  readonly openState = computed<OpenState>(() => this.viewer.currentDraftData()?.state ?? 'none');

  constructor() {
    effect(() => {
      const form = this.currentForm();
      const draft = this.viewer.currentDraftData();
      // A run replaces the definitions with equal copies: that must not wipe what the user typed.
      const built = `${form ? `${form.id}_${form.version}` : ''}`;
      if (built === this.builtFor.form && draft === this.builtFor.draft) return;
      this.builtFor = { form: built, draft };
      untracked(() => this.rebuild(form, draft));
    });
    effect(() => {
      const ready = this.store.callState() === 'loaded' && !!this.profile();
      untracked(() => {
        if (ready && !this.restoreTried) {
          this.restoreTried = true;
          void this.restore();
        }
      });
    });
    effect(() => {
      this.value();
      const dirty = this.formDirty();
      untracked(() => this.scheduleKeeping(dirty));
    });
    inject(DestroyRef).onDestroy(() => {
      if (this.keepTimer === undefined) return;
      clearTimeout(this.keepTimer);
      this.keepNow();
    });
  }

  /** The bytes of the files the open form holds, for the limit of a new choice. */
  heldFileBytes(): number {
    return heldFileBytes(this.currentForm(), this.value());
  }

  coerceFormValue = coerceFormValue;

  buildFormValue(form: SyncForm | undefined, source?: FormValue | null): FormValue {
    const built = buildFormValue(form, source);
    if (built.notTransferred.length > 0) void this.transferAlert(built.notTransferred);
    return built.value;
  }

  getSignatureFields(): string[] {
    return getFields(this.currentForm())
      .filter((field) => field.type === 'signaturepad')
      .map((field) => field.uniqueIdentifier);
  }

  /** Marks every field touched, so the required messages show. */
  markAllTouched(): void {
    for (const field of getFields(this.currentForm())) {
      (this.model() as unknown as Record<string, (() => { markAsTouched(): void }) | undefined>)[field.uniqueIdentifier]?.().markAsTouched();
    }
  }

  async onMenuItemAction(action: FormAction): Promise<void> {
    if (this.busy()) return;
    this.running.set(true);
    // The kept values then match what the action writes, and are known as saved after a kill.
    if (this.keepTimer !== undefined) {
      clearTimeout(this.keepTimer);
      this.keepTimer = undefined;
      this.keepNow();
    }
    try {
      await this.viewer.runAction(() => this.perform(action));
    } catch (error) {
      this.logger.error('FormDataService', 'Form action failed', error);
      await this.toasts.showErrorMessage(this.texts.translate(FAILED));
    } finally {
      this.running.set(false);
    }
  }

  /** Refused while busy; confirmed by the user while the form has changes. */
  async isAllowedToNavigate(): Promise<boolean> {
    if (this.busy()) return false;
    if (!this.formDirty()) return true;
    const leave = await this.confirmationAlert('formsPage.confirmation.allowNavigationTitle', 'formsPage.confirmation.allowNavigationMessage');
    // The user gives the typed values up.
    if (leave) this.discardKept();
    return leave;
  }

  async confirmationAlert(titleKey: string, messageKey: string): Promise<boolean> {
    const alert = await this.alerts.create({
      header: this.texts.translate(titleKey),
      message: this.texts.translate(messageKey),
      cssClass: 'confirmation-alert',
      mode: 'md',
      buttons: [
        { text: this.texts.translate('genericButtons.cancel'), role: 'cancel' },
        { text: this.texts.translate('genericButtons.ok'), role: 'confirm', cssClass: 'confirm-button' },
      ],
    });
    await alert.present();
    return (await alert.onDidDismiss()).role === 'confirm';
  }

  async openFillFormDataModal(): Promise<boolean> {
    const form = this.currentForm();
    if (!form) return false;
    const { FillFormDialogComponent } = await import('./fill-form-dialog.component');
    const modal = await this.modals.create({
      id: 'fill-form-modal',
      component: FillFormDialogComponent,
      componentProps: { selectedFormId: form.id },
      cssClass: 'fill-form-modal',
    });
    await modal.present();
    const { data } = await modal.onDidDismiss<FormFillSelectionItem | undefined>();
    if (!data) return false;
    const picked = this.store.getDraftByUid(data.draftUid);
    const open = this.viewer.currentDraftData();
    // Into an open draft only values go; from another version they go through the transfer.
    const source =
      picked && open && (picked.formId !== form.id || picked.formVersion !== form.version)
        ? { ...picked, formId: form.id, formVersion: form.version, formData: this.buildFormValue(form, picked.formData) }
        : picked;
    this.viewer.setCurrentDraftData(source, this.getSignatureFields());
    return true;
  }

  private rebuild(form: SyncForm | undefined, draft: OpenDraft | undefined): void {
    this.model()().reset();
    let value: FormValue = {};
    if (form) {
      value = draft && draft.formId === form.id && draft.formVersion === form.version ? structuredClone(draft.formData) : this.buildFormValue(form, draft?.formData);
    }
    this.value.set(value);
    const model = createForm(form, draft, this.value, this.injector);
    this.model.set(model);
    model().reset();
    const pending = this.pendingRestore;
    if (form && pending && pending.item.uid === this.viewer.currentSelection()) {
      this.pendingRestore = undefined;
      this.value.set(structuredClone(pending.value));
      model().markAsDirty();
    }
  }

  /** Opens the entry whose values were typed and not saved when the page was last left or the program ended. */
  private async restore(): Promise<void> {
    const profile = this.profile();
    if (!profile) return;
    const progress = await this.inProgress.read(profile);
    if (!progress) return;
    this.kept = true;
    // Values that went into a draft (saved, queued or sent before the program ended) are not unsaved.
    const saved = this.store.allDrafts().some((draft) => jsonEqual(draft.formData, progress.value));
    if (saved) return this.discardKept();
    if (!this.store.getFormById(progress.item.formId, progress.item.revision) || this.viewer.currentSelection() !== null) return;
    this.pendingRestore = progress;
    this.viewer.selectTab(progress.tab);
    this.viewer.selectFormFromItemType(progress.item);
  }

  private scheduleKeeping(dirty: boolean): void {
    if (!this.restoreTried || this.pendingRestore) return;
    clearTimeout(this.keepTimer);
    this.keepTimer = undefined;
    if (dirty && this.currentForm()) {
      this.keepTimer = setTimeout(() => {
        this.keepTimer = undefined;
        this.keepNow();
      }, KEEP_DELAY_MS);
    } else if (this.kept) {
      this.discardKept();
    }
  }

  private keepNow(): void {
    const profile = this.profile();
    const item = this.viewer.currentListItemSelection();
    if (!profile || !item || !this.formDirty()) return;
    this.kept = true;
    void this.inProgress.keep(profile, { tab: this.viewer.currentTab(), item, value: this.value() });
  }

  private discardKept(): void {
    clearTimeout(this.keepTimer);
    this.keepTimer = undefined;
    const profile = this.profile();
    if (!profile || !this.kept) return;
    this.kept = false;
    void this.inProgress.clear(profile);
  }

  private async perform(action: FormAction): Promise<void> {
    const form = this.currentForm();
    if (!form) {
      this.logger.debug('FormDataService', 'No form to perform action on');
      return;
    }
    const state = this.openState();
    if (!actionAllowed(action, state)) return;
    const value = this.value();
    const uid = this.viewer.currentSelection() ?? undefined;
    switch (action) {
      case 'sync': {
        if (!this.formValid()) return;
        await this.store.createDraft(value, form, true, uid);
        this.viewer.selectTab('completed');
        return this.success('formsPage.actions.readyToSyncTitle');
      }
      case 'draft': {
        await this.viewer.createOrSaveDraft(value);
        this.viewer.selectTab('completed');
        return this.success('formsPage.actions.createDraftTitle');
      }
      case 'send':
        return this.send(form, state, value, uid);
      case 'fill': {
        if (await this.openFillFormDataModal()) await this.success('formsPage.actions.fillTitle');
        return;
      }
      case 'removeDraft': {
        const draft = this.viewer.currentDraftData();
        if (!draft) return;
        if (!(await this.confirmationAlert('formsPage.confirmation.removeDraftTitle', 'formsPage.confirmation.removeDraftMessage'))) return;
        await this.store.removeDraft(draft.uid);
        this.viewer.selectFormFromItemType(null);
        return this.success('formsPage.actions.removeDraftTitle');
      }
    }
  }

  private async send(form: SyncForm, state: OpenState, value: FormValue, uid: string | undefined): Promise<void> {
    if (!this.formValid()) {
      this.markAllTouched();
      return;
    }
    let result;
    if (state === 'uploadUncertain') {
      if (!(await this.confirmationAlert('formsPage.confirmation.retryUploadTitle', 'formsPage.confirmation.retryUploadMessage'))) return;
      result = await this.store.retryFormUpload(this.viewer.currentDraftData()!.uid);
    } else {
      result = await this.store.sendFormToServer(value, form, uid);
    }
    if (result.status === 'synchronized') {
      this.viewer.selectFormFromItemType(null);
      return this.success('formsPage.actions.sendTitle');
    }
    this.viewer.selectDraftByUid(result.draftUid);
    await this.toasts.showErrorMessage(this.texts.translate(result.status === 'uncertain' ? 'formsPage.actions.uncertainTitle' : FAILED));
  }

  private success(key: string): Promise<void> {
    return this.toasts.showSuccessMessage(this.texts.translate(key), undefined, SUCCESS_MS);
  }

  private async transferAlert(notTransferred: readonly string[]): Promise<void> {
    const alert = await this.alerts.create({
      header: this.texts.translate('formsPage.buildForm.fillErrorTitle'),
      message: transferMessage(this.texts.translate('formsPage.buildForm.fillErrorMessage'), notTransferred),
      buttons: ['Ok'],
      mode: 'md',
    });
    await alert.present();
  }
}
