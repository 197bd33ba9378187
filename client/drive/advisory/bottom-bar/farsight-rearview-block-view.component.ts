import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

import type { SectionEntry } from './advisory-display';

/** One track section: dashed when nothing is known, outlined when free, filled when occupied. */
@Component({
  selector: 'tamorlink-ui-components-drive-advisory-farsight-rearview-block-view',
  template: '',
  styles: `
    :host {
      display: block;
      height: 6px;
      border-radius: 3px;
      box-sizing: border-box;
      border: 1px dashed #dddddd;
    }
    :host(.free) {
      border-style: solid;
    }
    :host(.occupied) {
      border: 1px solid var(--advisory-occupied);
      background: var(--advisory-occupied);
    }
  `,
  host: { '[class]': 'state()' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FarsightRearviewBlockViewComponent {
  readonly block = input.required<SectionEntry>();

  protected readonly state = computed(() => {
    const block = this.block();
    if (!block) return 'empty';
    return block.trainCategory ? 'occupied' : 'free';
  });
}
