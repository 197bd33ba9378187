import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { ActivatedRoute } from '@angular/router';
import { TranslocoService } from '@jsverse/transloco';

import { titleInLanguage } from '../../core/pipes/translatable-title.pipe';
import { IdentityPagesStore } from '../../identity/identity-pages.store';
import { ColListComponent } from '../../ui-components/col-list/col-list.component';

/** The selection column of one document page. */
@Component({
  selector: 'client-pages-documents-selection',
  imports: [ColListComponent],
  template: `<tamorlink-ui-components-col-list [title]="title()" />`,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DocumentsSelectionPage {
  private readonly pageUid = inject(ActivatedRoute).snapshot.paramMap.get('pageUid') ?? '';
  private readonly pages = inject(IdentityPagesStore);
  private readonly texts = inject(TranslocoService);

  protected readonly title = computed(() => {
    const page = this.pages.getPageByUid(this.pageUid);
    return (page && titleInLanguage({ ...page.title }, this.texts.activeLang())) || this.texts.translate('documentViewer.defaultDirectoryName');
  });
}
