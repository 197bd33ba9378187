import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterNextRender,
  computed,
  inject,
} from '@angular/core';

import { failureReport } from '../../core/actions/user-action';
import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { DigitalOrderQxbContainerComponent } from '../../drive/qxb/digital-order-qxb-container.component';
import { DigitalOrderVelbOrderViewComponent } from '../../drive/velb/order-view/digital-order-velb-order-view.component';
import { DriveStore } from '../../drive/drive.store';
import { FileViewerId } from '../../ui-components/file-viewer-id';
import { SplitterAreaComponent } from '../../ui-components/splitter/splitter-area.component';
import { SplitterComponent } from '../../ui-components/splitter/splitter.component';
import type { ConfirmationRequest } from '../confirmations/confirmation-request';
import { FileViewerComponent } from '../viewers/file-viewer.component';
import { DocumentsViewerService } from './documents-viewer.service';
import { type SplitterRole, splitSizeKey } from './split-state';

/** The viewer column: one document, two split, and a running digital order beside them. */
@Component({
  selector: 'client-pages-documents-viewer',
  imports: [DigitalOrderQxbContainerComponent, DigitalOrderVelbOrderViewComponent, FileViewerComponent, SplitterAreaComponent, SplitterComponent],
  template: `
    <tamorlink-ui-components-splitter
      class="documents-outer-splitter"
      [direction]="outerDirection()"
      [size]="outerSize()"
      [active]="split() || orderRunning()"
      (dragStart)="dragStart()"
      (dragEnd)="dragEnd('outer', $event)"
    >
      <tamorlink-ui-components-splitter-area>
        <tamorlink-ui-components-file-viewer
          [class]="mark(primaryId)"
          [viewerId]="primaryId"
          [identifier]="primaryId"
          [selectedFileEntry]="primaryEntry()"
          [showToolbar]="showToolbar()"
          (activated)="activate($event)"
          (confirmRequest)="confirm($event)"
          (pageIndexChanged)="pageIndexChanged(primaryId, $event)"
        />
      </tamorlink-ui-components-splitter-area>
      <tamorlink-ui-components-splitter-area>
        <tamorlink-ui-components-splitter
          class="documents-inner-splitter"
          direction="vertical"
          [size]="innerSize()"
          [active]="split() && orderRunning()"
          (dragStart)="dragStart()"
          (dragEnd)="dragEnd('inner', $event)"
        >
          @if (split()) {
            <tamorlink-ui-components-splitter-area>
              <tamorlink-ui-components-file-viewer
                [class]="mark(secondaryId)"
                [viewerId]="secondaryId"
                [identifier]="secondaryId"
                [selectedFileEntry]="secondaryEntry()"
                [showToolbar]="showToolbar()"
                (activated)="activate($event)"
                (confirmRequest)="confirm($event)"
                (pageIndexChanged)="pageIndexChanged(secondaryId, $event)"
              />
            </tamorlink-ui-components-splitter-area>
          }
          @if (qxbRunning()) {
            <tamorlink-ui-components-splitter-area>
              <tamorlink-ui-components-digital-order-qxb-container />
            </tamorlink-ui-components-splitter-area>
          } @else if (velbRunning()) {
            <tamorlink-ui-components-splitter-area>
              <tamorlink-ui-components-digital-order-velb-order-view />
            </tamorlink-ui-components-splitter-area>
          }
        </tamorlink-ui-components-splitter>
      </tamorlink-ui-components-splitter-area>
    </tamorlink-ui-components-splitter>
  `,
  styles: `
    :host {
      display: block;
      width: 100%;
      height: 100%;
    }
    .file-viewer-active {
      --viewport-border-top: 6px solid var(--ion-color-primary);
      --file-viewer-active-border: 6px solid var(--ion-color-primary);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DocumentsViewerComponent {
  protected readonly primaryId = FileViewerId.primaryFileViewer;
  protected readonly secondaryId = FileViewerId.secondaryFileViewer;

  private readonly viewer = inject(DocumentsViewerService);
  private readonly configuration = inject(ConfigurationStore);
  private readonly drive = inject(DriveStore);
  private readonly splitSizeFailed = failureReport({ context: 'DocumentsViewerComponent', failureKey: 'documentViewer.splitSizeNotSaved' });

  readonly primaryEntry = this.viewer.primaryFileEntry;
  readonly secondaryEntry = this.viewer.secondaryFileEntry;
  readonly showToolbar = this.viewer.showToolbar;
  readonly split = this.viewer.sideBySideViewEnabled;
  readonly orderRunning = this.drive.runningDigitalOrder;
  readonly qxbRunning = this.drive.runningDigitalOrderQxb;
  readonly velbRunning = this.drive.runningDigitalOrderVelb;
  readonly outerDirection = computed(() => (this.viewer.horizontalSideBySideViewEnabled() ? 'vertical' : 'horizontal'));
  readonly outerSize = computed(() => this.configuration[splitSizeKey('outer', this.outerDirection())]());
  readonly innerSize = computed(() => this.configuration[splitSizeKey('inner', this.outerDirection())]());

  constructor() {
    const host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
    const destroyRef = inject(DestroyRef);
    // The viewer keeps its parent's width: growing it by the menu's width beside a vertical split
    // would push the second viewer out of the window, as our content area shrinks when the menu expands.
    afterNextRender(() => {
      const parent = host.parentElement;
      const root = document.documentElement;
      const measure = () => this.viewer.setAllowVerticalSideBySideView(root.clientWidth > root.clientHeight);
      const sizes = new ResizeObserver(measure);
      if (parent) sizes.observe(parent);
      measure();
      destroyRef.onDestroy(() => sizes.disconnect());
    });
  }

  mark(viewerId: FileViewerId): string {
    if (!this.split()) return '';
    return this.viewer.activeFileViewer() === viewerId ? 'file-viewer-active' : 'file-viewer-inactive';
  }

  activate(viewerId: FileViewerId): void {
    this.viewer.setActiveFileViewer(viewerId);
  }

  confirm(request: ConfirmationRequest): void {
    void this.viewer.confirmRequest(request);
  }

  pageIndexChanged(viewerId: FileViewerId, pageIndex: number): void {
    this.viewer.setPageIndex(viewerId, pageIndex);
  }

  dragStart(): void {
    this.drive.setSplitAreaDragging(true);
  }

  dragEnd(role: SplitterRole, size: number): void {
    this.drive.setSplitAreaDragging(false);
    this.configuration.setSplitAreaSize({ [splitSizeKey(role, this.outerDirection())]: size }).catch(this.splitSizeFailed);
  }
}
