import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';
import { Router } from '@angular/router';
import {
  IonButton,
  IonButtons,
  IonContent,
  IonHeader,
  IonItem,
  IonLabel,
  IonList,
  IonTitle,
  IonToolbar,
  ModalController,
} from '../../core/ionic/ionic';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';

import { formatFileSize } from '../../core/pipes/file-size.pipe';
import { IconComponent } from '../../ui-components/icon/icon.component';
import type { FileEntry } from '../catalogue/file-entry';
import type { BreadcrumbItem } from '../lists/file-list-entry';

/** A file's name, size and path; a folder of the path leads to that folder. */
@Component({
  selector: 'tamorlink-ui-components-file-info-modal',
  imports: [IonHeader, IonToolbar, IonTitle, IonButtons, IonButton, IonContent, IonList, IonItem, IonLabel, TranslocoPipe, IconComponent],
  template: `
    <ion-header>
      <ion-toolbar>
        <ion-title>{{ 'components.fileInfoModalComponent.title' | transloco }}</ion-title>
        <ion-buttons slot="end">
          <ion-button class="file-info-close" (click)="close()">{{ 'components.fileInfoModalComponent.buttonClose' | transloco }}</ion-button>
        </ion-buttons>
      </ion-toolbar>
    </ion-header>
    <ion-content class="ion-padding">
      <h4>{{ 'components.fileInfoModalComponent.fileName' | transloco }}</h4>
      <p class="file-info-name">{{ fileEntry().name }}</p>
      <h4>{{ 'components.fileInfoModalComponent.fileSize' | transloco }}</h4>
      <p class="file-info-size">{{ size() }}</p>
      <h4>{{ 'components.fileInfoModalComponent.path' | transloco }}</h4>
      <ion-list lines="none" class="file-info-path">
        @for (item of breadcrumbItems(); track $index; let i = $index) {
          @if (item.filename === undefined) {
            <ion-item
              button
              detail="false"
              class="file-info-folder"
              [class.file-info-link]="i > 0"
              [style.padding-left.px]="i * 16"
              (click)="openFolder(item, i)"
            >
              <tamorlink-ui-components-icon slot="start" [icon]="item.icon ?? 'folder-outline'" [externalIcon]="item.externalIcon ?? false" />
              <ion-label>{{ i === 0 ? ('sideMenu.entries.homePage' | transloco) : item.folder }}</ion-label>
            </ion-item>
          } @else {
            <ion-item class="file-info-file" [style.padding-left.px]="i * 16">
              <tamorlink-ui-components-icon slot="start" icon="document-outline" />
              <ion-label>{{ item.filename }}</ion-label>
            </ion-item>
          }
        }
      </ion-list>
    </ion-content>
  `,
  styles: `
    .file-info-link ion-label {
      color: var(--ion-color-primary);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FileInfoModalComponent {
  private readonly modals = inject(ModalController);
  private readonly router = inject(Router);
  private readonly texts = inject(TranslocoService);

  readonly fileEntry = input.required<FileEntry>();
  readonly breadcrumbItems = input.required<readonly BreadcrumbItem[]>();
  protected readonly size = computed(() => formatFileSize(this.fileEntry().size ?? 0, this.texts.activeLang()));

  protected close(): void {
    void this.modals.dismiss(undefined, 'cancel');
  }

  protected openFolder(item: BreadcrumbItem, index: number): void {
    void this.modals.dismiss();
    if (index > 0 && item.url) void this.router.navigate([item.url], { queryParams: { jumpTo: item.jumpTo ?? '' }, replaceUrl: true });
  }
}
