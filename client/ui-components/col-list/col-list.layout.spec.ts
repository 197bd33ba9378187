import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { ColListComponent, SEARCH_DEBOUNCE_MS } from './col-list.component';

beforeAll(() => registerAppIcons());

@Component({
  imports: [ColListComponent],
  template: `
    <tamorlink-ui-components-col-list
      title="Documents"
      [showBackButton]="true"
      [showSearchbar]="showSearch()"
      [(searchbarValue)]="search"
      (searchbarValueChange)="emitted.push($event ?? 'none')"
    >
      <p class="row">row</p>
    </tamorlink-ui-components-col-list>
  `,
  styles: ':host { display: block; height: 400px; width: 400px; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class SearchPageComponent {
  readonly showSearch = signal(true);
  search: string | undefined = undefined;
  readonly emitted: string[] = [];
}

async function render(showSearch: boolean) {
  TestBed.configureTestingModule({ providers: [provideIonicAngular({ mode: 'md', animated: false }), provideTextsAsKeys()] });
  const fixture = TestBed.createComponent(SearchPageComponent);
  fixture.componentInstance.showSearch.set(showSearch);
  document.body.appendChild(fixture.nativeElement);
  await fixture.whenStable();
  const list = fixture.nativeElement as HTMLElement;
  const input = async () => {
    await expect.poll(() => list.querySelector('ion-searchbar input')).not.toBeNull();
    return list.querySelector<HTMLInputElement>('ion-searchbar input')!;
  };
  return { fixture, list, page: fixture.componentInstance, input };
}

function type(input: HTMLInputElement, text: string) {
  input.value = text;
  input.dispatchEvent(new InputEvent('input', { bubbles: true }));
}

afterEach(() => {
  vi.useRealTimers();
  document.querySelectorAll('[ng-version], ng-component').forEach((element) => element.remove());
});

describe('ColListComponent layout', () => {
  it('reports quick typing once, after the pause', async () => {
    const { page, input } = await render(true);
    const field = await input();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });

    for (const text of ['a', 'ab', 'abc']) {
      type(field, text);
      vi.advanceTimersByTime(100);
    }
    vi.advanceTimersByTime(SEARCH_DEBOUNCE_MS - 101);
    expect(page.emitted).toEqual([]);
    vi.advanceTimersByTime(1);

    expect(page.emitted).toEqual(['abc']);
    expect(page.search).toBe('abc');
  });

  it('reports the cleared bar as an empty text', async () => {
    const { fixture, list, page, input } = await render(true);
    type(await input(), 'abc');
    await expect.poll(() => page.emitted).toEqual(['abc']);
    await fixture.whenStable();

    list.querySelector<HTMLElement>('.searchbar-clear-button')!.click();

    await expect.poll(() => page.emitted).toEqual(['abc', '']);
  });

  it.each([
    { showSearch: false, gap: 16 },
    { showSearch: true, gap: undefined },
  ])('search bar $showSearch: title bar 48 px, body gap $gap', async ({ showSearch, gap }) => {
    const { list } = await render(showSearch);
    const titleBar = list.querySelector('.col-list-title-bar')!.getBoundingClientRect();
    const body = list.querySelector('.col-list-body')!.getBoundingClientRect();

    expect(titleBar.height).toBe(48);
    if (gap !== undefined) expect(body.top - titleBar.bottom).toBe(gap);
    else expect(body.top - titleBar.bottom).toBeGreaterThan(16);
  });

  it('puts a 32 px back button with 16 px text before the title, 16 px apart', async () => {
    const { list } = await render(false);
    const back = list.querySelector<HTMLElement>('.col-list-back-button')!;
    const box = back.getBoundingClientRect();

    expect([box.height, getComputedStyle(back).fontSize]).toEqual([32, '16px']);
    expect(list.querySelector('.col-list-title')!.getBoundingClientRect().left - box.right).toBe(16);
  });
});
