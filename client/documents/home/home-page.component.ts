import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { IonCol, IonContent, IonGrid, IonHeader, IonRow } from '../../core/ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';

import { SyncWidgetComponent } from '../../sync/components/sync-widget.component';
import { PageHeaderComponent } from '../../ui-components/page-header/page-header.component';
import { CardComponent } from '../../ui-components/card/card.component';
import { FilesStore } from '../catalogue/files.store';
import { ConfirmationRequestHelper } from '../confirmations/confirmation-request.helper';
import { HomeDataService } from './home-data.service';
import { type HomeFileRow, HomePageFileListComponent } from './home-page-file-list.component';
import { NewsHtmlComponent } from './news-html.component';
import { WelcomeHeaderComponent } from './welcome-header.component';

/** The start page of a synchronised user. */
@Component({
  selector: 'client-pages-home-page',
  imports: [
    IonHeader,
    IonContent,
    IonGrid,
    IonRow,
    IonCol,
    PageHeaderComponent,
    CardComponent,
    SyncWidgetComponent,
    WelcomeHeaderComponent,
    NewsHtmlComponent,
    HomePageFileListComponent,
  ],
  providers: [HomeDataService],
  templateUrl: './home-page.component.html',
  styleUrl: './home-page.component.scss',
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class HomePageComponent {
  private readonly files = inject(FilesStore);
  private readonly confirmations = inject(ConfirmationRequestHelper);
  private readonly texts = inject(TranslocoService);
  protected readonly data = inject(HomeDataService);

  protected readonly importantDocuments = computed<readonly HomeFileRow[]>(() =>
    this.files.importantDocuments().map((entry) => ({
      entry,
      needsConfirmation: entry.fileType !== 'dir' && this.confirmations.needsConfirmation(entry.uuid),
    })),
  );
  protected readonly unconfirmedFiles = computed<readonly HomeFileRow[]>(() =>
    this.confirmations.unconfirmedFiles().map((entry) => ({ entry, needsConfirmation: entry.fileType !== 'dir' })),
  );

  protected title(key: string): string {
    return this.texts.translate(key);
  }
}
