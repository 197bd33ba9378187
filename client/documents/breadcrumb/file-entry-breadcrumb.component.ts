import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterNextRender,
  afterRenderEffect,
  computed,
  inject,
  input,
  signal,
  viewChild,
} from '@angular/core';
import { Router } from '@angular/router';

import { IconComponent } from '../../ui-components/icon/icon.component';
import type { FileEntry } from '../catalogue/file-entry';
import type { BreadcrumbItem } from '../lists/file-list-entry';
import { type BreadcrumbWidths, fittingCount } from './breadcrumb-fit';
import { FileBreadcrumbService } from './file-breadcrumb.service';
import { FileInfoModalService } from './file-info-modal.service';

const GAP_PX = 8;

/** The widths the fit needs, read from the hidden full breadcrumb (items and separators in turn). */
function measured(row: HTMLElement): BreadcrumbWidths {
  const widths = [...row.children].map((element) => element.getBoundingClientRect().width);
  const fileName = widths.at(-1) ?? 0;
  const head = widths.slice(0, -1);
  const fixed = head.slice(0, 4).reduce((sum, width) => sum + width + GAP_PX, 0);
  const folders: number[] = [];
  for (let i = 4; i + 1 < head.length; i += 2) folders.push(head[i] + GAP_PX + head[i + 1] + GAP_PX);
  return { fixed, fileName, folders };
}

/** Where the viewed file lies, on one line: as many folders as fit, then "..." and the name. */
@Component({
  selector: 'tamorlink-ui-components-file-entry-breadcrumb',
  imports: [IconComponent],
  template: `
    <div class="breadcrumb-row" #row>
      @for (item of shown(); track $index; let last = $last) {
        @if (item === ellipsis) {
          <button type="button" class="breadcrumb-more" (click)="openInfo()">...</button>
        } @else if (item.filename !== undefined) {
          <button type="button" class="breadcrumb-file" (click)="openInfo()">{{ item.filename }}</button>
        } @else {
          <span class="breadcrumb-item" [class.breadcrumb-link]="!!item.url" (click)="open(item)">
            @if (item.icon) {
              <tamorlink-ui-components-icon [icon]="item.icon" [externalIcon]="item.externalIcon ?? false" />
            }
            @if (item.folder) {
              <span>{{ item.folder }}</span>
            }
          </span>
        }
        @if (!last) {
          <span class="breadcrumb-separator">/</span>
        }
      }
    </div>
    <div class="breadcrumb-measure" #measure aria-hidden="true">
      @for (item of items(); track $index; let last = $last) {
        <span class="breadcrumb-item">
          @if (item.icon) {
            <tamorlink-ui-components-icon [icon]="item.icon" [externalIcon]="item.externalIcon ?? false" />
          }
          @if (item.folder) {
            <span>{{ item.folder }}</span>
          }
          @if (item.filename !== undefined) {
            <span>{{ item.filename }}</span>
          }
        </span>
        @if (!last) {
          <span class="breadcrumb-separator">/</span>
        }
      }
    </div>
  `,
  styles: `
    :host {
      display: block;
      position: relative;
      height: 27px;
      padding: 0 16px;
      overflow: hidden;
    }
    .breadcrumb-row,
    .breadcrumb-measure {
      display: flex;
      align-items: center;
      gap: 8px;
      height: 27px;
      white-space: nowrap;
    }
    .breadcrumb-measure {
      position: absolute;
      left: -10000px;
      top: 0;
      visibility: hidden;
    }
    .breadcrumb-item {
      display: inline-flex;
      align-items: center;
      gap: 4px;
      flex: none;
    }
    .breadcrumb-link {
      color: var(--ion-color-primary);
      cursor: pointer;
    }
    .breadcrumb-separator {
      flex: none;
    }
    .breadcrumb-more,
    .breadcrumb-file {
      border: none;
      background: none;
      padding: 0;
      font: inherit;
      color: inherit;
      cursor: pointer;
    }
    .breadcrumb-more {
      flex: none;
    }
    .breadcrumb-file {
      flex: 1 1 auto;
      min-width: 0;
      overflow: hidden;
      text-overflow: ellipsis;
      text-align: left;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FileEntryBreadcrumbComponent {
  private readonly breadcrumbs = inject(FileBreadcrumbService);
  private readonly info = inject(FileInfoModalService);
  private readonly router = inject(Router);
  private readonly host: HTMLElement = inject(ElementRef).nativeElement;

  readonly fileEntry = input.required<FileEntry>();
  protected readonly ellipsis: BreadcrumbItem = {};
  protected readonly items = computed(() => this.breadcrumbs.getBreadcrumb(this.fileEntry()));
  private readonly measure = viewChild.required<ElementRef<HTMLElement>>('measure');
  private readonly available = signal(0);
  /** The items after the home item that are shown in full. */
  readonly count = signal(Number.MAX_SAFE_INTEGER);

  protected readonly shown = computed<BreadcrumbItem[]>(() => {
    const items = this.items();
    const last = items.length - 1;
    if (last < 0) return [];
    const n = this.count();
    const full = items.slice(0, Math.min(n + 1, last));
    return [...full, ...(n + 1 < last ? [this.ellipsis] : []), items[last]];
  });

  constructor() {
    afterRenderEffect({
      earlyRead: () => {
        this.items();
        const width = this.available();
        return fittingCount(measured(this.measure().nativeElement), width);
      },
      write: (count) => this.count.set(count()),
    });
    // The width the visible row may take: the host without its side padding.
    const observer = new ResizeObserver(() => this.available.set(this.host.clientWidth - 32));
    afterNextRender(() => observer.observe(this.host));
    inject(DestroyRef).onDestroy(() => observer.disconnect());
  }

  protected open(item: BreadcrumbItem): void {
    if (item.url) void this.router.navigate([item.url], { queryParams: { jumpTo: item.jumpTo ?? '' }, replaceUrl: true });
  }

  protected openInfo(): void {
    void this.info.openFileInModal(this.fileEntry(), this.items());
  }
}
