import { ChangeDetectionStrategy, Component, computed, effect, inject } from '@angular/core';
import { DomSanitizer } from '@angular/platform-browser';

import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { LoggerService } from '../../core/logging/logger.service';
import { SearchStore } from '../../documents/search/search.store';
import { DriveStore } from '../drive.store';
import { qxbFrameAddress } from './qxb-address';

const CONTEXT = 'DigitalOrderQxbIframeComponent';

/**
 * Holds the operator's web application while the QXB order runs, laid over the placeholder that
 * reported last and parked off-screen otherwise, so its state outlives page changes. Created once
 * by the frame, never inside a page.
 */
@Component({
  selector: 'tamorlink-ui-components-digital-order-qxb-iframe',
  template: `
    @if (running()) {
      <div
        class="iframe-container"
        [class.disable-interactions]="dragging()"
        [style.top.px]="shownAt()?.top"
        [style.left.px]="shownAt()?.left"
        [style.width.px]="shownAt()?.width"
        [style.height.px]="shownAt()?.height"
        [style.z-index]="shownAt() ? 99 : null"
      >
        <!-- No "allow-top-navigation": the operator's page must not replace the client's window. -->
        <iframe class="qxb-frame" sandbox="allow-scripts allow-same-origin allow-forms allow-downloads" [src]="source()" title="QXB"></iframe>
      </div>
    }
  `,
  styles: `
    :host {
      display: contents;
    }
    .iframe-container {
      position: absolute;
      top: 0;
      left: -400px;
      width: 360px;
      height: 1000px;
      z-index: -9999;
    }
    .qxb-frame {
      display: block;
      width: 100%;
      height: 100%;
      border: 0;
    }
    .disable-interactions {
      pointer-events: none;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderQxbIframeComponent {
  private readonly drive = inject(DriveStore);
  private readonly search = inject(SearchStore);
  private readonly configured = inject(ConfigurationStore).qxbDigitalOrderUrl;
  private readonly sanitizer = inject(DomSanitizer);
  private readonly logger = inject(LoggerService);

  protected readonly running = this.drive.runningDigitalOrderQxb;
  protected readonly dragging = this.drive.splitAreaDragging;
  /** The placeholder's place, unless the search overlay must not be covered. */
  protected readonly shownAt = computed(() => (this.search.visible() ? null : this.drive.digitalOrderQxbPosition()));
  private readonly address = computed(() => qxbFrameAddress(this.configured()));
  // An empty source shows a blank frame.
  protected readonly source = computed(() => this.sanitizer.bypassSecurityTrustResourceUrl(this.address() ?? ''));

  constructor() {
    effect(() => {
      const configured = this.configured();
      if (configured && this.address() === null) {
        this.logger.warn(CONTEXT, 'The QXB order address is not an absolute https address; the frame stays empty.');
      }
    });
  }
}
