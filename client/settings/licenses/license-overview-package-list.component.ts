import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonItem, IonLabel, IonList } from '../../core/ionic/ionic';

import type { LicensePackage } from './license-report';
import { LicenseViewerService } from './license-viewer.service';

/** The filtered packages; a row chooses its package. */
@Component({
  selector: 'tamor-license-license-overview-package-list',
  imports: [IonItem, IonLabel, IonList],
  template: `
    <ion-list lines="full">
      @for (entry of viewer.filteredPackages(); track entry.id) {
        <ion-item
          button
          [detail]="false"
          class="license-package"
          [class.selected]="entry.id === viewer.selectedPackage()?.id"
          [attr.data-id]="entry.id"
          (click)="choose(entry)"
        >
          <ion-label>
            <strong class="package-name">{{ entry.name }}</strong> <span class="package-version">{{ entry.version }}</span>
            <p class="package-license">{{ entry.license }}</p>
          </ion-label>
        </ion-item>
      }
    </ion-list>
  `,
  styles: `
    ion-item.selected {
      --background: var(--ion-color-primary);
      --color: var(--ion-color-primary-contrast);
    }
    ion-item.selected p {
      color: var(--ion-color-primary-contrast);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class LicenseOverviewPackageListComponent {
  protected readonly viewer = inject(LicenseViewerService);

  choose(entry: LicensePackage): void {
    this.viewer.selectPackage(entry);
  }
}
