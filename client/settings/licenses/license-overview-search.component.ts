import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { FormField } from '@angular/forms/signals';
import { TranslocoPipe } from '@jsverse/transloco';

import { LicenseViewerService } from './license-viewer.service';

/** The search text and the licence filter of the licence viewer. */
@Component({
  selector: 'tamor-license-license-overview-search',
  imports: [FormField, TranslocoPipe],
  template: `
    <input
      class="license-search"
      type="search"
      [formField]="viewer.searchWordFieldTree"
      [placeholder]="'licenseViewer.search.searchPlaceholder' | transloco"
      [attr.aria-label]="'licenseViewer.search.searchAriaLabel' | transloco"
    />
    <select class="license-filter" [formField]="viewer.selectedLicenseFieldTree" [attr.aria-label]="'licenseViewer.search.licenseFilterAriaLabel' | transloco">
      <option value="">{{ 'licenseViewer.search.allLicenses' | transloco }}</option>
      @for (license of viewer.licenseOptions(); track license) {
        <option [value]="license">{{ license }}</option>
      }
    </select>
  `,
  styleUrl: './license-overview-search.component.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class LicenseOverviewSearchComponent {
  protected readonly viewer = inject(LicenseViewerService);
}
