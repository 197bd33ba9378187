import { ChangeDetectionStrategy, Component, inject, input } from '@angular/core';
import { Router } from '@angular/router';
import { IonIcon, IonItem, IonLabel, IonList } from '../../core/ionic/ionic';
import { addIcons } from 'ionicons';
import { documentOutline } from 'ionicons/icons';

import { DocFileDisplayNamePipe } from '../../core/pipes/doc-file-display-name.pipe';
import type { FileEntry } from '../catalogue/file-entry';

export interface HomeFileRow {
  readonly entry: FileEntry;
  readonly needsConfirmation: boolean;
}

/** A short list of documents; choosing one opens it in place of the home page's history entry. */
@Component({
  selector: 'client-pages-home-home-page-file-list',
  imports: [IonList, IonItem, IonIcon, IonLabel, DocFileDisplayNamePipe],
  template: `
    <ion-list lines="full" class="home-file-list">
      @for (row of files(); track row.entry.uuid) {
        <ion-item button detail="false" class="home-file-row" [attr.data-uuid]="row.entry.uuid" (click)="open(row.entry)">
          <ion-icon slot="start" name="document-outline" aria-hidden="true" />
          <ion-label class="home-file-name">{{ row.entry | docFileDisplayName }}</ion-label>
          @if (row.needsConfirmation) {
            <span slot="end" class="home-file-unconfirmed" aria-hidden="true"></span>
          }
        </ion-item>
      }
    </ion-list>
  `,
  styles: `
    .home-file-unconfirmed {
      width: 8px;
      height: 8px;
      border-radius: 50%;
      background: var(--ion-color-danger);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class HomePageFileListComponent {
  private readonly router = inject(Router);

  readonly files = input.required<readonly HomeFileRow[]>();
  readonly pageIdentifier = input.required<string>();

  constructor() {
    addIcons({ documentOutline });
  }

  protected open(entry: FileEntry): void {
    void this.router.navigateByUrl(`/documents/${this.pageIdentifier()}/${entry.uuid}`, { replaceUrl: true });
  }
}
