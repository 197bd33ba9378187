import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, afterNextRender, computed, inject, input, signal, viewChild } from '@angular/core';

import { type SectionDirection, type SectionEntry, bottomText, labelledSection, textOffset, topText } from './advisory-display';
import { FarsightRearviewBlockViewComponent } from './farsight-rearview-block-view.component';

/** The sections on one side of the advice, the occupied one nearest the train labelled above and below. */
@Component({
  selector: 'tamorlink-ui-components-drive-advisory-farsight-rearview-blocks',
  imports: [FarsightRearviewBlockViewComponent],
  template: `
    <div class="text-line top" [style.padding-left.px]="startPadding()" [style.padding-right.px]="endPadding()">
      <span class="text" #topText>{{ top() }}</span>
    </div>
    <div class="row" #row>
      @for (block of blocks(); track $index) {
        <tamorlink-ui-components-drive-advisory-farsight-rearview-block-view [block]="block" />
      }
    </div>
    <div class="text-line bottom" [style.padding-left.px]="startPadding()" [style.padding-right.px]="endPadding()">
      <span class="text" #bottomText>{{ bottom() }}</span>
    </div>
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      justify-content: center;
      min-width: 0;
      overflow: hidden;
    }
    .row {
      display: flex;
      gap: 4px;
    }
    .row > * {
      flex: 1 1 0;
      min-width: 0;
    }
    .text-line {
      height: 18px;
      font-size: 12px;
      line-height: 18px;
      color: var(--advisory-occupied);
      white-space: nowrap;
      overflow: hidden;
    }
    .text {
      display: inline-block;
    }
    :host(.direction-rearview) .text-line {
      text-align: right;
    }
  `,
  host: { '[class]': '"direction-" + direction()' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FarsightRearviewBlocksComponent {
  readonly direction = input.required<SectionDirection>();
  readonly blocks = input.required<readonly SectionEntry[]>();

  private readonly row = viewChild.required<ElementRef<HTMLElement>>('row');
  private readonly topLine = viewChild.required<ElementRef<HTMLElement>>('topText');
  private readonly bottomLine = viewChild.required<ElementRef<HTMLElement>>('bottomText');

  private readonly rowWidth = signal(0);
  private readonly textWidth = signal(0);

  private readonly labelled = computed(() => labelledSection(this.blocks(), this.direction()));
  private readonly labelledBlock = computed(() => {
    const index = this.labelled();
    return index === undefined ? undefined : this.blocks()[index];
  });
  protected readonly top = computed(() => topText(this.labelledBlock()));
  protected readonly bottom = computed(() => bottomText(this.labelledBlock()));

  private readonly offset = computed(() =>
    textOffset({ rowWidth: this.rowWidth(), textWidth: this.textWidth(), count: this.blocks().length, labelled: this.labelled(), direction: this.direction() }),
  );
  // The rear view's texts start at the right edge.
  protected readonly startPadding = computed(() => (this.direction() === 'farsight' ? this.offset() : 0));
  protected readonly endPadding = computed(() => (this.direction() === 'rearview' ? this.offset() : 0));

  constructor() {
    const destroyRef = inject(DestroyRef);
    afterNextRender(() => {
      if (typeof ResizeObserver === 'undefined') return;
      const observer = new ResizeObserver(() => this.measure());
      for (const ref of [this.row(), this.topLine(), this.bottomLine()]) observer.observe(ref.nativeElement);
      destroyRef.onDestroy(() => observer.disconnect());
    });
  }

  private measure(): void {
    const width = (ref: ElementRef<HTMLElement>) => ref.nativeElement.getBoundingClientRect().width;
    this.rowWidth.set(width(this.row()));
    this.textWidth.set(Math.max(width(this.topLine()), width(this.bottomLine())));
  }
}
