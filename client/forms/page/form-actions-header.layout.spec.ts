import { ChangeDetectionStrategy, Component, computed, input, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { FormActionsHeaderComponent } from './form-actions-header.component';
import { FormDataService } from './form-data.service';
import type { OpenState } from './form-actions';

beforeAll(() => registerAppIcons());

@Component({
  imports: [FormActionsHeaderComponent],
  template: `<div [style.width.px]="width()"><client-pages-forms-form-actions-header /></div>`,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class BarHost {
  readonly width = input(1200);
}

function fakeData(state: OpenState) {
  const openState = signal<OpenState>(state);
  return {
    openState,
    value: {
      currentForm: signal({ id: 1, version: 1 }),
      openState,
      formValid: signal(true),
      busy: computed(() => false),
      onMenuItemAction: vi.fn(),
    },
  };
}

async function render(width: number, state: OpenState = 'draft') {
  const data = fakeData(state);
  TestBed.configureTestingModule({
    providers: [provideIonicAngular({ mode: 'md', animated: false }), provideTextsAsKeys(), { provide: FormDataService, useValue: data.value }],
  });
  const fixture = TestBed.createComponent(BarHost);
  fixture.componentRef.setInput('width', width);
  document.body.appendChild(fixture.nativeElement);
  await fixture.whenStable();
  const shown = () => [...fixture.nativeElement.querySelectorAll('.actions-bar .form-action')].map((b: Element) => (b as HTMLElement).dataset['action']);
  const more = () => fixture.nativeElement.querySelector('.form-actions-more') !== null;
  return { fixture, data, shown, more };
}

afterEach(() => {
  document.querySelectorAll('[ng-version], ng-component').forEach((element) => element.remove());
});

describe('form actions bar layout', () => {
  it('shows every action in a wide bar and moves the last ones into the popover when it narrows', async () => {
    const { fixture, shown, more } = await render(1400);
    await expect.poll(shown).toEqual(['send', 'draft', 'sync', 'fill', 'removeDraft']);
    expect(more()).toBe(false);

    fixture.componentRef.setInput('width', 420);
    await expect.poll(() => shown().length).toBeLessThan(5);
    expect(more()).toBe(true);
    const bar = fixture.nativeElement.querySelector('.actions-bar') as HTMLElement;
    expect(bar.scrollWidth).toBeLessThanOrEqual(bar.clientWidth);

    fixture.componentRef.setInput('width', 1400);
    await expect.poll(shown).toEqual(['send', 'draft', 'sync', 'fill', 'removeDraft']);
    expect(more()).toBe(false);
  });

  it('runs an action of the bar, but not a disabled one', async () => {
    const { fixture, data } = await render(1400, 'readyToSync');
    await expect.poll(() => fixture.nativeElement.querySelectorAll('.actions-bar .form-action').length).toBe(4);

    (fixture.nativeElement.querySelector('[data-action="draft"]') as HTMLButtonElement).click();
    (fixture.nativeElement.querySelector('[data-action="send"]') as HTMLButtonElement).click();

    expect(data.value.onMenuItemAction.mock.calls).toEqual([['send']]);
  });
});
