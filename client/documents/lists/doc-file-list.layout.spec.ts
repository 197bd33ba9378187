import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { IonContent } from '../../core/ionic/ionic';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { scrollPast } from '../../testing/scroll-past';
import { DocFileListComponent } from './doc-file-list.component';
import type { EntryAction, FileListEntry, SlidingOption } from './file-list-entry';
import { fileListItemProviders } from './file-list-item.testing';

beforeAll(() => registerAppIcons());

const entries = (count: number, prefix = 'f'): FileListEntry[] =>
  Array.from({ length: count }, (_, i) => ({
    uuid: `${prefix}${i}`,
    parentUuid: 'p',
    name: `Document ${i}.pdf`,
    fileType: 'pdf',
    size: 2048,
    onDemand: true,
    isAvailable: true,
  }));
const REMOVE: SlidingOption[] = [{ side: 'end', color: 'danger', emitAction: 'deleteDownload', iconName: 'close-circle-outline' }];

@Component({
  imports: [IonContent, DocFileListComponent],
  template: `
    <p class="outside">outside</p>
    <ion-content class="list-content">
      <tamorlink-ui-components-doc-file-list [listEntries]="list()" [slidingOptions]="options" (entryAction)="actions.push($event)" />
    </ion-content>
  `,
  styles: ':host { display: flex; flex-direction: column; height: 600px; width: 320px; } ion-content { flex: 1 1 auto; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class ListPageComponent {
  readonly list = signal<readonly FileListEntry[]>(entries(120));
  readonly options = REMOVE;
  readonly actions: EntryAction[] = [];
}

async function render() {
  TestBed.configureTestingModule({
    providers: fileListItemProviders(),
  });
  const fixture = TestBed.createComponent(ListPageComponent);
  document.body.appendChild(fixture.nativeElement);
  await fixture.whenStable();
  const root = fixture.nativeElement as HTMLElement;
  const rows = () => root.querySelectorAll('tamorlink-ui-components-doc-file-list-item').length;
  const content = () => root.querySelector('ion-content') as HTMLIonContentElement;
  const scrollPastRows = (count: number) => scrollPast(content(), rows, count);
  return { fixture, root, page: fixture.componentInstance, rows, scrollPast: scrollPastRows };
}

afterEach(() => document.querySelectorAll('[ng-version], ng-component').forEach((element) => element.remove()));

describe('DocFileListComponent layout', () => {
  it('shows 50 entries, 50 more per scroll to the end, and 50 again for a new list', async () => {
    const { fixture, page, rows, scrollPast } = await render();
    await expect.poll(rows).toBe(50);
    await scrollPast(50);
    expect(rows()).toBe(100);
    await scrollPast(100);
    expect(rows()).toBe(120);

    page.list.set(entries(80, 'g'));
    await fixture.whenStable();
    await expect.poll(rows).toBe(50);
  });

  it('closes open swipe options on a click outside the rows, not on one inside a row', async () => {
    const { root, rows } = await render();
    await expect.poll(rows).toBe(50);
    const sliding = root.querySelector('ion-item-sliding') as HTMLIonItemSlidingElement;
    await sliding.open('end');
    await expect.poll(() => sliding.getOpenAmount()).toBeGreaterThan(0);

    root.querySelector<HTMLElement>('tamorlink-ui-components-doc-file-list-item .doc-file-line')!.click();
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(await sliding.getOpenAmount()).toBeGreaterThan(0);

    root.querySelector<HTMLElement>('.outside')!.click();
    await expect.poll(() => sliding.getOpenAmount()).toBe(0);
  });
});
