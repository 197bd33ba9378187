import { TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it } from 'vitest';

import { filterPackages, keepSelection, repositoryLink } from './license-filter';
import type { LicensePackage, LicenseReport } from './license-report';
import { LICENSE_REPORT, LicenseViewerService } from './license-viewer.service';

const pkg = (name: string, license: string): LicensePackage => ({
  id: `${name}@1.0.0`,
  name,
  version: '1.0.0',
  license,
  repository: '',
  publisher: '',
  email: '',
  licenseFile: '',
  copyright: '',
  licenseText: '',
});

const PACKAGES = [
  pkg('@angular/core', 'MIT'),
  pkg('admit-one', 'ISC'),
  pkg('dompurify', '(MPL-2.0 OR Apache-2.0)'),
  pkg('tiny', 'MIT-0'),
  pkg('twin', '(MIT OR CC0-1.0)'),
  pkg('zod', 'MIT'),
];
const ids = (list: readonly LicensePackage[]) => list.map((entry) => entry.name);

describe('the licence filter', () => {
  it.each([
    ['', '', ids(PACKAGES)],
    ['mit', '', ['@angular/core', 'admit-one', 'tiny', 'twin', 'zod']],
    ['MIT', 'MIT', ['@angular/core', 'zod']],
    ['', 'MIT', ['@angular/core', 'zod']],
    ['   ', '', ids(PACKAGES)],
    ['  Apache ', '', ['dompurify']],
    ['nothing matches', '', []],
    ['zod', 'ISC', []],
  ])('term %j and licence %j keep %j', (term, license, expected) => {
    expect(ids(filterPackages(PACKAGES, term, license))).toEqual(expected);
  });

  it.each([
    ['https://github.com/colinhacks/zod', 'https://github.com/colinhacks/zod'],
    ['http://example.org/x', 'http://example.org/x'],
    ['github:colinhacks/zod', undefined],
    ['git+ssh://git@github.com/x.git', undefined],
    ['javascript:alert(1)', undefined],
    ['', undefined],
  ])('repository %j links to %j', (repository, link) => expect(repositoryLink(repository)).toBe(link));

  it.each([
    [[], PACKAGES[0], undefined],
    [PACKAGES, undefined, '@angular/core'],
    [PACKAGES, PACKAGES[2], 'dompurify'],
    [PACKAGES.slice(3), PACKAGES[2], 'tiny'],
  ])('keeps or moves the selection (%#)', (list, selected, expected) => {
    expect(keepSelection(list, selected)?.name).toBe(expected);
  });
});

describe('LicenseViewerService', () => {
  let viewer: LicenseViewerService;
  beforeEach(() => {
    const report: LicenseReport = {
      generatedAt: '2026-12-16T08:00:00.000Z',
      packageCount: PACKAGES.length,
      licenses: [{ license: 'ISC', count: 1 }, { license: 'MIT', count: 2 }],
      packages: PACKAGES,
    };
    TestBed.configureTestingModule({ providers: [LicenseViewerService, { provide: LICENSE_REPORT, useValue: report }] });
    viewer = TestBed.inject(LicenseViewerService);
  });

  it('starts with the first package and the licences of the report', () => {
    expect(viewer.selectedPackage()?.name).toBe('@angular/core');
    expect(viewer.licenseOptions()).toEqual(['ISC', 'MIT']);
  });

  it('selects the first remaining package when the choice drops out, and keeps it when the search widens', () => {
    viewer.selectPackage(PACKAGES[2]);
    viewer.searchWordFieldTree().value.set('mit');
    expect(viewer.selectedPackage()?.name).toBe('@angular/core');
    viewer.selectPackage(PACKAGES[4]);
    viewer.searchWordFieldTree().value.set('');
    expect(viewer.selectedPackage()?.name).toBe('twin');
  });

  it('clears the selection when nothing matches, and ignores a package that is not listed', () => {
    viewer.selectLicense('ISC');
    expect(viewer.selectedPackage()?.name).toBe('admit-one');
    viewer.selectPackage(PACKAGES[5]);
    expect(viewer.selectedPackage()?.name).toBe('admit-one');
    viewer.searchWordFieldTree().value.set('nothing');
    expect([viewer.filteredPackages(), viewer.selectedPackage()]).toEqual([[], undefined]);
  });
});
