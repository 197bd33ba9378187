import { Injectable, inject } from '@angular/core';
import { AlertController } from '../../core/ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';

import { userAction } from '../../core/actions/user-action';
import type { FileEntry } from '../catalogue/file-entry';
import { DossierStore } from '../dossiers/dossier.store';

const ALERT_CLASS = 'confirmation-alert';
const SAVE = 'save';
const CREATE = 'create';

/** The dialogs behind the PDF viewer's bookmark button: file a page in work folders, or in a new one. */
@Injectable({ providedIn: 'root' })
export class DossierBookmarkService {
  private readonly dossiers = inject(DossierStore);
  private readonly alerts = inject(AlertController);
  private readonly texts = inject(TranslocoService);
  private readonly filing = userAction((entry: FileEntry, pageIndex: number) => this.onAddToDossierClick(entry, pageIndex), {
    context: 'DossierBookmarkService',
    failureKey: 'documentViewer.dossiers.saveDossierItemFailed',
  });

  /** The bookmark button: one filing at a time; a failed write is shown and logged. */
  fileBookmark(entry: FileEntry, pageIndex: number): Promise<void> {
    return this.filing.run(entry, pageIndex);
  }

  hasDossierItem(fileUuid: string, pageIndex: number): boolean {
    return this.dossiers.hasDossierItem(fileUuid, pageIndex);
  }

  countDossierItem(fileUuid: string, pageIndex: number): number {
    return this.dossiers.countDossierItem(fileUuid, pageIndex);
  }

  /** Asks in which work folders the page goes; the folders already holding it start checked. */
  async onAddToDossierClick(entry: FileEntry, pageIndex: number, checkedUids: readonly string[] = []): Promise<void> {
    const collator = new Intl.Collator(this.texts.getActiveLang() || undefined, { sensitivity: 'base' });
    const folders = [...this.dossiers.dossiers()].sort((a, b) => collator.compare(a.name, b.name));
    const t = (key: string, params?: Record<string, unknown>) => this.texts.translate(key, params);
    const alert = await this.alerts.create({
      mode: 'md',
      cssClass: ALERT_CLASS,
      header: t('documentViewer.dossiers.saveDossierItemTitle'),
      message: folders.length
        ? t('documentViewer.dossiers.saveDossierItemMessage', { fileName: entry.name, pageNumber: pageIndex + 1 })
        : t('documentViewer.dossiers.noDossiersMessage'),
      inputs: folders.map((folder) => ({
        type: 'checkbox' as const,
        label: folder.name,
        value: folder.uid,
        checked: folder.hasDossierItem(entry.uuid, pageIndex) || checkedUids.includes(folder.uid),
      })),
      buttons: [
        { text: t('documentViewer.dossiers.cancel'), role: 'cancel' },
        { text: t('documentViewer.dossiers.createNewDossier'), role: CREATE, cssClass: 'create-button' },
        ...(folders.length ? [{ text: t('documentViewer.dossiers.save'), role: SAVE, cssClass: 'confirm-button' }] : []),
      ],
    });
    await alert.present();
    const { data, role } = await alert.onDidDismiss<{ values?: unknown }>();
    const checked = Array.isArray(data?.values) ? (data.values as unknown[]).filter((v): v is string => typeof v === 'string') : [];
    if (role === SAVE) await this.onAddToDossierSaveClicked(checked, entry.uuid, pageIndex);
    if (role === CREATE) await this.onCreateDossier(entry, pageIndex, checked);
  }

  /** Removes the page from the folders left unchecked, then files it in every checked one. */
  async onAddToDossierSaveClicked(checkedUids: readonly string[], fileUuid: string, pageIndex: number): Promise<void> {
    for (const folder of this.dossiers.dossiers()) {
      const item = folder.findDossierItem(fileUuid, pageIndex);
      if (item && !checkedUids.includes(folder.uid)) await this.dossiers.removeDossierItem(folder.uid, item.uid);
    }
    for (const uid of checkedUids) {
      const folder = this.dossiers.dossiers().find((held) => held.uid === uid);
      if (folder?.hasDossierItem(fileUuid, pageIndex)) continue;
      await this.dossiers.addDossierItem(uid, fileUuid, pageIndex);
    }
  }

  /** Asks for a name, creates the folder and returns to the first dialog with it checked. */
  async onCreateDossier(entry: FileEntry, pageIndex: number, checkedUids: readonly string[]): Promise<void> {
    const t = (key: string) => this.texts.translate(key);
    const alert = await this.alerts.create({
      mode: 'md',
      cssClass: ALERT_CLASS,
      header: t('documentViewer.dossiers.createNewDossier'),
      message: t('documentViewer.dossiers.createNewDossierMessage'),
      inputs: [{ name: 'name', type: 'text', placeholder: 'Name' }],
      buttons: [
        { text: t('documentViewer.dossiers.cancel'), role: 'cancel' },
        { text: t('documentViewer.dossiers.save'), role: SAVE, cssClass: 'confirm-button' },
      ],
    });
    await alert.present();
    const { data, role } = await alert.onDidDismiss<{ values?: { name?: string } }>();
    if (role !== SAVE) return;
    const uid = await this.dossiers.addDossier(data?.values?.name ?? '');
    await this.onAddToDossierClick(entry, pageIndex, [...checkedUids, uid]);
  }
}
