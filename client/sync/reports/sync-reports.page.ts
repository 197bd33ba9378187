import { ChangeDetectionStrategy, Component, OnDestroy, computed, inject, signal } from '@angular/core';
import { Router } from '@angular/router';
import { IonButton, IonContent, IonHeader, ModalController } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { DocFileListComponent } from '../../documents/lists/doc-file-list.component';
import type { EntryAction } from '../../documents/lists/file-list-entry';
import { FileViewerComponent } from '../../documents/viewers/file-viewer.component';
import type { ViewerSelection } from '../../documents/viewers/viewer-selection';
import { ColListComponent } from '../../ui-components/col-list/col-list.component';
import { FileViewerId } from '../../ui-components/file-viewer-id';
import { PageHeaderComponent } from '../../ui-components/page-header/page-header.component';
import type { SyncReportHead, SyncReportListItem } from './sync-report';
import { ROOT_LEVEL, SyncReportListService } from './sync-report-list.service';
import { SYNC_REPORT_MODAL_ID, SyncReportModalComponent } from './sync-report-modal.component';
import { SyncReportSelectComponent } from './sync-report-select.component';
import { SynchronizationReportStore } from './synchronization-report.store';

/** The reports of the user's synchronisations: pick one, browse its almanacs, view and confirm. */
@Component({
  selector: 'client-pages-sync-reports-page',
  imports: [IonHeader, IonContent, IonButton, TranslocoPipe, ColListComponent, PageHeaderComponent, DocFileListComponent, FileViewerComponent, SyncReportSelectComponent],
  providers: [SyncReportListService],
  template: `
    <div class="sync-reports">
      <div class="sync-reports-list">
        <tamorlink-ui-components-col-list
          [title]="'pageHeader.syncReports' | transloco"
          [showBackButton]="true"
          [backButtonLabelKey]="list.currentSection()?.name ?? 'components.colList.backButton'"
          (backButtonClicked)="back()"
        >
          <client-pages-sync-report-select [selected]="store.selectedSyncReport()" (selectedChange)="choose($event)" />
          @if (store.selectedSyncReport()?.state === 'unread') {
            <ion-button class="sync-reports-mark-read" expand="block" fill="outline" (click)="confirmRead()">
              {{ 'syncReportsPage.markRead' | transloco }}
            </ion-button>
          }
          <tamorlink-ui-components-doc-file-list [listEntries]="list.listEntries()" [activeEntries]="activeEntries()" (entryAction)="select($event)" />
        </tamorlink-ui-components-col-list>
      </div>
      <div class="sync-reports-viewer ion-page">
        <ion-header>
          <tamorlink-ui-components-page-header />
        </ion-header>
        <ion-content [scrollY]="false">
          <tamorlink-ui-components-file-viewer [selectedFileEntry]="selection()" [viewerId]="viewerId" identifier="sync-reports-page" />
        </ion-content>
      </div>
    </div>
  `,
  styles: `
    .sync-reports {
      display: flex;
      height: 100%;
    }
    .sync-reports-list {
      width: 272px;
      flex: none;
      display: flex;
      flex-direction: column;
      border-right: 1px solid var(--ion-border-color, #ddd);
    }
    .sync-reports-mark-read {
      margin: 8px 16px;
    }
    .sync-reports-viewer {
      position: relative;
      flex: 1 1 auto;
    }
  `,
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SyncReportsPage implements OnDestroy {
  private readonly router = inject(Router);
  private readonly modals = inject(ModalController);
  protected readonly store = inject(SynchronizationReportStore);
  protected readonly list = inject(SyncReportListService);
  protected readonly viewerId = FileViewerId.primaryFileViewer;

  protected readonly selection = signal<ViewerSelection | undefined>(undefined);
  protected readonly activeEntries = computed(() => {
    const selection = this.selection();
    return selection ? [selection] : [];
  });

  choose(head: SyncReportHead | undefined): void {
    this.selection.set(undefined);
    void this.store.setActiveSyncReport(head);
  }

  select({ entry }: EntryAction): void {
    const row = entry.syncReport as SyncReportListItem | undefined;
    if (!row) return;
    if (row.parentIdentifier === ROOT_LEVEL) {
      this.list.open(row.uid);
      return;
    }
    const item = row.fileListItem;
    if (!item || item.changeType === 'deleted') return;
    this.selection.set({ fileStorageEntry: item.fileStorageEntry });
    void this.store.markReportFileAsRead(item.fileStorageEntry);
  }

  back(): void {
    if (this.list.level() !== ROOT_LEVEL) {
      this.list.up();
      return;
    }
    void this.router.navigateByUrl('/settings', { replaceUrl: true });
  }

  async confirmRead(): Promise<void> {
    const report = this.store.selectedSyncReport();
    if (!report) return;
    const modal = await this.modals.create({ id: SYNC_REPORT_MODAL_ID, component: SyncReportModalComponent, componentProps: { report } });
    await modal.present();
    const { role } = await modal.onDidDismiss();
    if (role === 'confirm') await this.store.markAsRead(report);
  }

  ngOnDestroy(): void {
    void this.store.setActiveSyncReport(undefined);
  }
}
