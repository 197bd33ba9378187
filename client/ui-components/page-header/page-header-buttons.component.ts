import { ChangeDetectionStrategy, Component, TemplateRef, contentChild, input } from '@angular/core';

export type PageHeaderButtonsSlot = 'start' | 'end';

/** What the header hands to a page's end template. */
export interface PageHeaderButtonsContext {
  /** True inside the pop-over: controls show their text labels only there. */
  showLabel: boolean;
}

/** Hands a page's buttons to the page header; renders nothing itself. */
@Component({
  selector: 'tamorlink-ui-components-page-header-buttons',
  template: '',
  styles: ':host { display: none; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class PageHeaderButtonsComponent {
  readonly slot = input<PageHeaderButtonsSlot>('end');
  readonly template = contentChild<TemplateRef<PageHeaderButtonsContext>>(TemplateRef);
}
