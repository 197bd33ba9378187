import {
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  computed,
  contentChildren,
  inject,
  input,
  linkedSignal,
  output,
} from '@angular/core';
import { NgTemplateOutlet } from '@angular/common';

import { type SplitDirection, splitPosition } from './split-position';
import { SplitterAreaComponent } from './splitter-area.component';
import { SplitterGutterComponent } from './splitter-gutter.component';

/** Two areas side by side or stacked, with a gutter that sets the first area's share by dragging. */
@Component({
  selector: 'tamorlink-ui-components-splitter',
  imports: [NgTemplateOutlet, SplitterGutterComponent],
  template: `
    <div class="splitter-area splitter-area-first" [style.flex-basis.%]="active() ? share() : 100">
      @if (first(); as area) {
        <ng-container [ngTemplateOutlet]="area.template()" />
      }
    </div>
    @if (active()) {
      <tamorlink-ui-components-splitter-gutter
        [direction]="direction()"
        (dragStart)="onDragStart($event)"
        (dragMove)="onDragMove($event)"
        (dragEnd)="onDragEnd($event)"
      />
      <div class="splitter-area splitter-area-second">
        @if (second(); as area) {
          <ng-container [ngTemplateOutlet]="area.template()" />
        }
      </div>
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: row;
      width: 100%;
      height: 100%;
      overflow: hidden;
    }
    :host(.splitter-vertical) {
      flex-direction: column;
    }
    .splitter-area {
      position: relative;
      display: flex;
      flex-direction: column;
      overflow: hidden;
      min-width: 0;
      min-height: 0;
    }
    .splitter-area-first {
      flex-grow: 0;
      flex-shrink: 0;
    }
    .splitter-area-second {
      flex: 1 1 0;
    }
  `,
  host: { '[class.splitter-vertical]': "direction() === 'vertical'" },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SplitterComponent {
  readonly direction = input<SplitDirection>('horizontal');
  readonly size = input(50);
  readonly active = input(true);
  readonly dragStart = output<void>();
  readonly dragEnd = output<number>();

  private readonly host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
  private readonly areas = contentChildren(SplitterAreaComponent, { descendants: true });
  readonly first = computed(() => this.areas()[0]);
  readonly second = computed(() => this.areas()[1]);

  /** Follows `size`, set by dragging in between. */
  readonly share = linkedSignal(() => this.size());
  private offset = 0;

  private position(coordinate: number, offset = 0): number {
    return splitPosition(coordinate, this.host.getBoundingClientRect(), this.direction(), offset);
  }

  onDragStart(coordinate: number): void {
    this.dragStart.emit();
    // From the share on screen, not `size`: the owner may never have stored one.
    this.offset = this.position(coordinate) - this.share();
  }

  onDragMove(coordinate: number): void {
    this.share.set(this.position(coordinate, this.offset));
  }

  onDragEnd(coordinate: number): void {
    this.dragEnd.emit(this.position(coordinate, this.offset));
  }
}
