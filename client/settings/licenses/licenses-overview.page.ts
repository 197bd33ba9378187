import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';
import { formatDate } from '@angular/common';
import { RouterLink } from '@angular/router';
import { IonButton, IonIcon } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { LicenseOverviewPackageDetailComponent } from './license-overview-package-detail.component';
import { LicenseOverviewPackageListComponent } from './license-overview-package-list.component';
import { LicenseOverviewSearchComponent } from './license-overview-search.component';
import { LicenseViewerService } from './license-viewer.service';

/** The licences of the packages the client is built from; each visit starts afresh. */
@Component({
  selector: 'tamor-license-licenses-overview',
  imports: [
    IonButton,
    IonIcon,
    LicenseOverviewPackageDetailComponent,
    LicenseOverviewPackageListComponent,
    LicenseOverviewSearchComponent,
    RouterLink,
    TranslocoPipe,
  ],
  providers: [LicenseViewerService],
  templateUrl: './licenses-overview.page.html',
  styleUrl: './licenses-overview.page.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class LicensesOverviewPage {
  protected readonly viewer = inject(LicenseViewerService);
  readonly backUrl = input.required<string>();

  protected readonly generatedAt = computed(() => formatDate(this.viewer.data.generatedAt, 'medium', 'en-US'));
}
