import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { IonButton, IonHeader, IonIcon } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { DriveStore } from '../../drive/drive.store';
import { PageHeaderButtonsComponent } from '../../ui-components/page-header/page-header-buttons.component';
import { PageHeaderComponent } from '../../ui-components/page-header/page-header.component';
import { DocumentsViewerService } from './documents-viewer.service';

const ICONS = '/assets/k3v3-icons/';

/** The split icon: triple while a digital order runs, filled while that split is on. */
export function splitIcon(direction: 'vertical' | 'horizontal', orderRunning: boolean, enabled: boolean): string {
  return `${ICONS}splitscreen-${orderRunning ? 'triple-' : ''}${direction}${enabled ? '' : '-outline'}.svg`;
}

/** The documents page's header: full screen, the PDF toolbar and the two splits. */
@Component({
  selector: 'client-pages-documents-page-header',
  imports: [IonButton, IonHeader, IonIcon, PageHeaderButtonsComponent, PageHeaderComponent, TranslocoPipe],
  template: `
    <ion-header class="documents-page-header ion-no-border" [translucent]="true">
      <tamorlink-ui-components-page-header>
        <tamorlink-ui-components-page-header-buttons slot="start">
          <ng-template>
            <ng-content>
              <ion-button class="documents-fullscreen-button" fill="clear" (click)="viewer.toggleFullScreen()">
                <ion-icon slot="icon-only" class="documents-header-icon" [src]="fullScreenIcon()" />
              </ion-button>
            </ng-content>
          </ng-template>
        </tamorlink-ui-components-page-header-buttons>
        <tamorlink-ui-components-page-header-buttons slot="end">
          <ng-template let-showLabel="showLabel">
            <ion-button
              id="toggle-toolbar-button"
              fill="clear"
              [size]="showLabel ? 'small' : 'default'"
              (click)="viewer.toggleToolbar()"
              [title]="'documentViewer.pdfToolbar' | transloco"
            >
              @if (viewer.showToolbar()) {
                <ion-icon class="documents-header-icon" [slot]="showLabel ? 'start' : 'icon-only'" name="toggle-sharp" />
              } @else {
                <ion-icon class="documents-header-icon" [slot]="showLabel ? 'start' : 'icon-only'" [src]="toggleOffIcon" />
              }
              @if (showLabel) {
                {{ 'documentViewer.pdfToolbar' | transloco }}
              }
            </ion-button>
            @if (viewer.allowVerticalSideBySideView()) {
              <ion-button
                id="vertical-side-by-side-button"
                fill="clear"
                [size]="showLabel ? 'small' : 'default'"
                (click)="viewer.toggleVerticalSideBySideView()"
                [title]="'documentViewer.verticalSplitscreen' | transloco"
              >
                <ion-icon class="documents-header-icon" [slot]="showLabel ? 'start' : 'icon-only'" [src]="verticalIcon()" />
                @if (showLabel) {
                  {{ 'documentViewer.verticalSplitscreen' | transloco }}
                }
              </ion-button>
            }
            <ion-button
              id="horizontal-side-by-side-button"
              fill="clear"
              [size]="showLabel ? 'small' : 'default'"
              (click)="viewer.toggleHorizontalSideBySideView()"
              [title]="'documentViewer.horizontalSplitscreen' | transloco"
            >
              <ion-icon class="documents-header-icon" [slot]="showLabel ? 'start' : 'icon-only'" [src]="horizontalIcon()" />
              @if (showLabel) {
                {{ 'documentViewer.horizontalSplitscreen' | transloco }}
              }
            </ion-button>
          </ng-template>
        </tamorlink-ui-components-page-header-buttons>
      </tamorlink-ui-components-page-header>
    </ion-header>
  `,
  styles: `
    .documents-page-header {
      box-shadow: none;
      border-bottom: 1px solid var(--ion-color-light-shade);
    }
    .documents-header-icon {
      width: 24px;
      height: 24px;
      color: var(--ion-color-primary);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DocumentsPageHeaderComponent {
  protected readonly viewer = inject(DocumentsViewerService);
  private readonly drive = inject(DriveStore);

  protected readonly toggleOffIcon = `${ICONS}toggle-off.svg`;
  readonly fullScreenIcon = computed(() => `${ICONS}${this.viewer.fullScreenEnabled() ? 'close' : 'open'}-fullscreen-outline.svg`);
  readonly verticalIcon = computed(() => splitIcon('vertical', this.drive.runningDigitalOrder(), this.viewer.verticalSideBySideViewEnabled()));
  readonly horizontalIcon = computed(() => splitIcon('horizontal', this.drive.runningDigitalOrder(), this.viewer.horizontalSideBySideViewEnabled()));
}
