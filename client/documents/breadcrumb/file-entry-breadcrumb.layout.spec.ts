import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { IdentityPagesStore } from '../../identity/identity-pages.store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import type { FileEntry } from '../catalogue/file-entry';
import { fittingCount } from './breadcrumb-fit';
import { FileEntryBreadcrumbComponent } from './file-entry-breadcrumb.component';

beforeAll(() => registerAppIcons());

describe('how many breadcrumb folders fit', () => {
  it.each([
    ['all folders with room to spare', 1000, 4],
    ['the first two: the third would reach the width', 300 + 20 + 100, 3],
    ['exactly below the width counts, equal does not', 200 + 20 + 50, 1],
    ['none beyond the page item', 100, 1],
  ])('%s', (_name, available, expected) => {
    expect(fittingCount({ fixed: 150, fileName: 50, folders: [50, 50, 100] }, available)).toBe(expected);
  });
});

@Component({
  imports: [FileEntryBreadcrumbComponent],
  template: `<div class="frame" [style.width.px]="width()"><tamorlink-ui-components-file-entry-breadcrumb [fileEntry]="entry" /></div>`,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class BreadcrumbPageComponent {
  readonly width = signal(2000);
  readonly entry: FileEntry = {
    uuid: 'f',
    parentUuid: 'p',
    name: 'Ein ziemlich langer Dateiname für die Anzeige.pdf',
    fileType: 'pdf',
    path: '/Kapitel eins/Abschnitt zwei/Unterabschnitt drei/Thema vier/',
    identityGroup: 'everyone',
    identityTitle: { de: 'Handbuch', en: 'Manual' },
  };
}

afterEach(() => document.querySelectorAll('[ng-version], ng-component').forEach((element) => element.remove()));

describe('FileEntryBreadcrumbComponent layout', () => {
  it('shows every folder when wide, "..." and fewer when narrow, and stays on one 27 px line', async () => {
    TestBed.configureTestingModule({
      providers: [
        provideIonicAngular({ mode: 'md', animated: false }),
        provideTextsAsKeys(),
        provideRouter([]),
        { provide: IdentityPagesStore, useValue: { folderPagesOf: () => [{}, {}] } },
      ],
    });
    const fixture = TestBed.createComponent(BreadcrumbPageComponent);
    document.body.appendChild(fixture.nativeElement);
    await fixture.whenStable();
    const root = fixture.nativeElement as HTMLElement;
    const row = () => root.querySelector<HTMLElement>('.breadcrumb-row')!;
    const shown = () => [...row().children].filter((child) => !child.classList.contains('breadcrumb-separator')).map((child) => child.textContent?.trim());

    await expect.poll(shown).toEqual(['', 'For everyone', 'Manual', 'Kapitel eins', 'Abschnitt zwei', 'Unterabschnitt drei', 'Thema vier', 'Ein ziemlich langer Dateiname für die Anzeige']);

    fixture.componentInstance.width.set(520);
    await expect.poll(() => shown().includes('...')).toBe(true);
    const narrow = shown();
    expect(narrow.slice(0, 2)).toEqual(['', 'For everyone']);
    expect(narrow.at(-1)).toBe('Ein ziemlich langer Dateiname für die Anzeige');
    expect(narrow.length).toBeLessThan(8);
    const box = row().getBoundingClientRect();
    expect([Math.round(box.height), row().scrollWidth <= row().clientWidth + 1]).toEqual([27, true]);
  });
});
