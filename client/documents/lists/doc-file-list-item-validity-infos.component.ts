import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';
import { TranslocoPipe } from '@jsverse/transloco';
import { format, isValid } from 'date-fns';

const shown = (value: string | undefined) => {
  if (value === undefined || value === null || value === '') return undefined;
  const date = new Date(value);
  return isValid(date) ? format(date, 'dd.MM.yyyy') : undefined;
};

/** The validity dates of an entry, as one line. */
@Component({
  selector: 'tamorlink-ui-components-doc-file-list-item-validity-infos',
  imports: [TranslocoPipe],
  template: `
    @let range = dates();
    @if (range.from && range.to) {
      {{ 'components.docFileListItem.validFromTo' | transloco: { fromDate: range.from, toDate: range.to } }}
    } @else if (range.from) {
      {{ 'components.docFileListItem.validFrom' | transloco: { fromDate: range.from } }}
    } @else if (range.to) {
      {{ 'components.docFileListItem.validTo' | transloco: { toDate: range.to } }}
    }
  `,
  styles: `
    :host {
      display: block;
      font-size: 12px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DocFileListItemValidityInfosComponent {
  readonly validFrom = input<string>();
  readonly validTo = input<string>();
  protected readonly dates = computed(() => ({ from: shown(this.validFrom()), to: shown(this.validTo()) }));
}
