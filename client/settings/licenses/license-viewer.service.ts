import { Injectable, InjectionToken, computed, inject, linkedSignal, signal } from '@angular/core';
import { form } from '@angular/forms/signals';

import { filterPackages, keepSelection } from './license-filter';
import type { LicensePackage, LicenseReport } from './license-report';

/** The report the viewer shows; the licence routes provide the one made at build time. */
export const LICENSE_REPORT = new InjectionToken<LicenseReport>('LICENSE_REPORT');

/** The state of one visit of the licence viewer: search, licence filter and the chosen package. */
@Injectable()
export class LicenseViewerService {
  readonly data = inject(LICENSE_REPORT);

  private readonly filters = signal({ searchTerm: '', selectedLicense: '' });
  private readonly filterFields = form(this.filters);

  readonly searchWordFieldTree = this.filterFields.searchTerm;
  readonly selectedLicenseFieldTree = this.filterFields.selectedLicense;

  readonly searchTerm = computed(() => this.filters().searchTerm);
  readonly selectedLicense = computed(() => this.filters().selectedLicense);
  readonly licenseOptions = computed(() => this.data.licenses.map((entry) => entry.license));
  readonly filteredPackages = computed(() => filterPackages(this.data.packages, this.searchTerm(), this.selectedLicense()));

  readonly selectedPackage = linkedSignal<readonly LicensePackage[], LicensePackage | undefined>({
    source: this.filteredPackages,
    computation: (list, previous) => keepSelection(list, previous?.value),
  });

  /** Only a package of the filtered list can be chosen. */
  selectPackage(entry: LicensePackage): void {
    const listed = this.filteredPackages().find((candidate) => candidate.id === entry.id);
    if (listed) this.selectedPackage.set(listed);
  }

  selectLicense(license: string): void {
    this.filters.update((current) => ({ ...current, selectedLicense: license }));
  }
}
