import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { IonContent, provideIonicAngular } from '../../../core/ionic/ionic';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { registerAppIcons } from '../../../core/icons/app-icons';
import { IdentityPagesStore } from '../../../identity/identity-pages.store';
import { scrollPast } from '../../../testing/scroll-past';
import { provideTextsAsKeys } from '../../../testing/texts-as-keys';
import { FileBreadcrumbService } from '../../breadcrumb/file-breadcrumb.service';
import { ConfirmationRequestHelper } from '../../confirmations/confirmation-request.helper';
import { SiteIconService } from '../../lists/site-icon.service';
import type { SearchResult } from '../search-entries';
import { SearchStore } from '../search.store';
import { SearchResultsComponent } from './search-results.component';

beforeAll(() => registerAppIcons());

const result = (key: string, count: number): SearchResult => ({
  context: { key, title: { de: key, en: key } },
  files: Array.from({ length: count }, (_, i) => ({ uuid: `${key}-${i}`, parentUuid: 'p', name: `Dienst ${i}.pdf`, fileType: 'pdf', path: '/' })),
});

@Component({
  imports: [IonContent, SearchResultsComponent],
  template: `<ion-content><tamorlink-ui-components-search-results /></ion-content>`,
  styles: ':host { display: flex; flex-direction: column; height: 600px; width: 600px; } ion-content { flex: 1 1 auto; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class ResultsPageComponent {}

async function render() {
  const searchResults = signal<readonly SearchResult[]>([result('first', 70), result('second', 40)]);
  TestBed.configureTestingModule({
    providers: [
      provideIonicAngular({ mode: 'md', animated: false }),
      provideTextsAsKeys(),
      provideRouter([]),
      { provide: SearchStore, useValue: { searchResults, searchResultsLoading: signal(false), searchTerm: signal('dienst'), addSearchTerm: () => {} } },
      { provide: IdentityPagesStore, useValue: { folderPagesOf: () => [] } },
      { provide: ConfirmationRequestHelper, useValue: { needsConfirmation: () => false } },
      { provide: FileBreadcrumbService, useValue: { getCompletePath: () => 'Path' } },
      { provide: SiteIconService, useValue: { iconOf: async () => undefined } },
    ],
  });
  const fixture = TestBed.createComponent(ResultsPageComponent);
  document.body.appendChild(fixture.nativeElement);
  await fixture.whenStable();
  const root = fixture.nativeElement as HTMLElement;
  const groups = () =>
    [...root.querySelectorAll<HTMLElement>('.search-group')].map((group) => [
      group.dataset['context'],
      group.querySelector('.search-group-header')?.textContent?.trim().replace(/\s+/g, ' '),
      group.querySelectorAll('tamorlink-ui-components-doc-file-list-item').length,
    ]);
  const shown = () => root.querySelectorAll('tamorlink-ui-components-doc-file-list-item').length;
  const scrollOnce = (shownBefore: number) => scrollPast(root.querySelector('ion-content') as HTMLIonContentElement, shown, shownBefore);
  return { fixture, root, groups, scrollOnce, searchResults };
}

afterEach(() => document.querySelectorAll('[ng-version], ng-component').forEach((element) => element.remove()));

describe('SearchResultsComponent layout', () => {
  it('spends one budget of rows over the groups, 50 more per scroll, and starts again for new results', async () => {
    const { fixture, groups, scrollOnce, searchResults } = await render();
    await expect.poll(groups).toEqual([['first', '70 searchOverlay.resultsIn "first"', 50]]);
    await scrollOnce(50);
    expect(groups()).toEqual([
      ['first', '70 searchOverlay.resultsIn "first"', 70],
      ['second', '40 searchOverlay.resultsIn "second"', 30],
    ]);

    searchResults.set([result('third', 60)]);
    await fixture.whenStable();
    await expect.poll(groups).toEqual([['third', '60 searchOverlay.resultsIn "third"', 50]]);
  });
});
