import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { beforeAll, describe, expect, it } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { provideTestTexts } from '../../testing/test-texts';
import { ColListComponent } from './col-list.component';

beforeAll(() => registerAppIcons());

@Component({
  imports: [ColListComponent],
  template: `
    <tamorlink-ui-components-col-list
      [title]="title"
      [showBackButton]="showBack()"
      [backButtonLabelKey]="labelKey()"
      [showSearchbar]="showSearch()"
      (backButtonClicked)="backs = backs + 1"
    >
      <button type="button" titleActions class="action">A</button>
      <p class="row">row</p>
      <ng-template #headerTemplate><div class="extra-header">extra</div></ng-template>
    </tamorlink-ui-components-col-list>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class ListPageComponent {
  readonly title = 'Documents <b>';
  readonly showBack = signal(true);
  readonly showSearch = signal(false);
  readonly labelKey = signal('components.colList.backButton');
  backs = 0;
}

async function render(lang: 'en' | 'de' = 'en') {
  TestBed.configureTestingModule({ providers: [provideIonicAngular({ mode: 'md', animated: false }), provideTestTexts(lang)] });
  const fixture = TestBed.createComponent(ListPageComponent);
  await fixture.whenStable();
  const list = fixture.nativeElement as HTMLElement;
  return { fixture, list, page: fixture.componentInstance };
}

describe('ColListComponent', () => {
  it.each([
    { lang: 'en', key: 'components.colList.backButton', label: 'Back' },
    { lang: 'de', key: 'components.colList.backButton', label: 'Zurück' },
    { lang: 'en', key: 'components.fileInfoModalComponent.buttonClose', label: 'Close' },
  ] as const)('back button in $lang with $key reads $label and reports clicks', async ({ lang, key, label }) => {
    const { fixture, list, page } = await render(lang);
    page.labelKey.set(key);
    await fixture.whenStable();
    const back = list.querySelector<HTMLElement>('.col-list-back-button')!;

    expect(back.textContent?.trim()).toBe(label);
    back.click();
    expect(page.backs).toBe(1);
  });

  it('places title, title actions, extra header and body', async () => {
    const { list } = await render();

    expect(list.querySelector('.col-list-title')?.textContent).toBe('Documents <b>');
    expect(list.querySelector('.col-list-title-row .action')).not.toBeNull();
    expect(list.querySelector('.col-list-header .extra-header')).not.toBeNull();
    expect(list.querySelector('.col-list-body .row')).not.toBeNull();
    expect(list.querySelector('.col-list-body .action')).toBeNull();
  });

  it.each([
    { back: false, search: false, shown: { back: false, searchbar: false, gap: true } },
    { back: true, search: true, shown: { back: true, searchbar: true, gap: false } },
  ])('back $back, search $search', async ({ back, search, shown }) => {
    const { fixture, list, page } = await render();
    page.showBack.set(back);
    page.showSearch.set(search);
    await fixture.whenStable();

    expect({
      back: !!list.querySelector('.col-list-back-button'),
      searchbar: !!list.querySelector('ion-searchbar'),
      gap: !!list.querySelector('.col-list-search-gap'),
    }).toEqual(shown);
  });
});
