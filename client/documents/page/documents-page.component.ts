import { ChangeDetectionStrategy, Component, DestroyRef, computed, inject, linkedSignal } from '@angular/core';
import { RouterOutlet } from '@angular/router';

import { AlmanacStore } from '../catalogue/almanac.store';
import { DocumentsPageHeaderComponent } from '../documents-viewer/documents-page-header.component';
import { DocumentsViewerComponent } from '../documents-viewer/documents-viewer.component';
import { DocumentsViewerService } from '../documents-viewer/documents-viewer.service';

/**
 * Every document page: the selection column (the child route) beside the viewer column. It stays
 * while the user moves between document pages; full screen ends when it goes.
 */
@Component({
  selector: 'client-pages-documents-page',
  imports: [RouterOutlet, DocumentsPageHeaderComponent, DocumentsViewerComponent],
  template: `
    @if (shown()) {
      <div class="documents-row">
        <div class="documents-selection-column">
          <router-outlet />
        </div>
        <div class="documents-viewer-column" [class.documents-full-screen]="fullScreen()">
          <client-pages-documents-page-header />
          <div class="documents-viewer-content">
            <client-pages-documents-viewer />
          </div>
        </div>
      </div>
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
    }
    .documents-row {
      display: flex;
      flex: 1 1 auto;
      min-height: 0;
      height: 100%;
    }
    .documents-selection-column {
      flex: 0 0 272px;
      width: 272px;
      min-width: 0;
      display: flex;
      flex-direction: column;
      border-right: 1px solid var(--ion-color-light-shade, #d7d8da);
    }
    .documents-viewer-column {
      flex: 1 1 auto;
      min-width: 0;
      display: flex;
      flex-direction: column;
    }
    .documents-viewer-column.documents-full-screen {
      position: fixed;
      inset: 0;
      z-index: 99;
      background: var(--ion-background-color, #fff);
    }
    .documents-viewer-content {
      flex: 1 1 auto;
      min-height: 0;
      overflow-y: hidden;
      position: relative;
    }
  `,
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DocumentsPageComponent {
  private readonly viewer = inject(DocumentsViewerService);
  private readonly almanacs = inject(AlmanacStore);

  /** Once the almanacs have loaded the page stays, even while a later load runs. */
  protected readonly shown = linkedSignal<boolean, boolean>({
    source: computed(() => this.almanacs.initialized()),
    computation: (initialized, previous) => initialized || (previous?.value ?? false),
  });
  protected readonly fullScreen = this.viewer.fullScreenEnabled;

  constructor() {
    inject(DestroyRef).onDestroy(() => this.viewer.disableFullScreen());
  }
}
