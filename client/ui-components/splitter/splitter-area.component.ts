import { ChangeDetectionStrategy, Component, TemplateRef, viewChild } from '@angular/core';

/** One area of a splitter: its content is placed by the splitter, not where it stands. */
@Component({
  selector: 'tamorlink-ui-components-splitter-area',
  template: '<ng-template #content><ng-content /></ng-template>',
  host: { style: 'display: none' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SplitterAreaComponent {
  readonly template = viewChild.required<TemplateRef<unknown>>('content');
}
