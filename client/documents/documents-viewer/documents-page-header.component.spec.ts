import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { DriveStore } from '../../drive/drive.store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { provideHeaderWorld } from '../../ui-components/page-header/page-header.test-fixture';
import { DocumentsPageHeaderComponent } from './documents-page-header.component';
import { DocumentsViewerService } from './documents-viewer.service';

let state: {
  fullScreen: ReturnType<typeof signal<boolean>>;
  toolbar: ReturnType<typeof signal<boolean>>;
  allowed: ReturnType<typeof signal<boolean>>;
  vertical: ReturnType<typeof signal<boolean>>;
  horizontal: ReturnType<typeof signal<boolean>>;
  order: ReturnType<typeof signal<boolean>>;
  calls: string[];
};

beforeEach(() => {
  state = {
    fullScreen: signal(false),
    toolbar: signal(true),
    allowed: signal(true),
    vertical: signal(false),
    horizontal: signal(false),
    order: signal(false),
    calls: [],
  };
  const world = provideHeaderWorld();
  const call = (name: string) => vi.fn(() => void state.calls.push(name));
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      {
        provide: DocumentsViewerService,
        useValue: {
          fullScreenEnabled: state.fullScreen,
          showToolbar: state.toolbar,
          allowVerticalSideBySideView: state.allowed,
          verticalSideBySideViewEnabled: state.vertical,
          horizontalSideBySideViewEnabled: state.horizontal,
          toggleFullScreen: call('fullscreen'),
          toggleToolbar: call('toolbar'),
          toggleVerticalSideBySideView: call('vertical'),
          toggleHorizontalSideBySideView: call('horizontal'),
        },
      },
      { provide: DriveStore, useValue: { ...world.drive, runningDigitalOrder: state.order } },
    ],
  });
});

async function render() {
  const fixture = TestBed.createComponent(DocumentsPageHeaderComponent);
  await fixture.whenStable();
  const element = fixture.nativeElement as HTMLElement;
  const icon = (css: string) => {
    const found = element.querySelector(`${css} ion-icon`);
    return found?.getAttribute('name') ?? (found as HTMLElement & { src?: string })?.src ?? null;
  };
  return { fixture, element, icon };
}

describe('DocumentsPageHeaderComponent', () => {
  it('shows the full-screen, toolbar and split buttons with their ids and icons', async () => {
    const { element, icon } = await render();
    expect(icon('.documents-fullscreen-button')).toBe('/assets/k3v3-icons/open-fullscreen-outline.svg');
    expect(icon('#toggle-toolbar-button')).toBe('toggle-sharp');
    expect(icon('#vertical-side-by-side-button')).toBe('/assets/k3v3-icons/splitscreen-vertical-outline.svg');
    expect(icon('#horizontal-side-by-side-button')).toBe('/assets/k3v3-icons/splitscreen-horizontal-outline.svg');
    expect(element.querySelector('ion-header')?.classList.contains('ion-no-border')).toBe(true);
  });

  it('follows the viewer: full screen on, toolbar off, a vertical split while an order runs', async () => {
    state.fullScreen.set(true);
    state.toolbar.set(false);
    state.vertical.set(true);
    state.order.set(true);
    const { icon } = await render();
    expect(icon('.documents-fullscreen-button')).toBe('/assets/k3v3-icons/close-fullscreen-outline.svg');
    expect(icon('#toggle-toolbar-button')).toBe('/assets/k3v3-icons/toggle-off.svg');
    expect(icon('#vertical-side-by-side-button')).toBe('/assets/k3v3-icons/splitscreen-triple-vertical.svg');
    expect(icon('#horizontal-side-by-side-button')).toBe('/assets/k3v3-icons/splitscreen-triple-horizontal-outline.svg');
  });

  it('hides the vertical split button while side by side is not allowed', async () => {
    state.allowed.set(false);
    const { element } = await render();
    expect(element.querySelector('#vertical-side-by-side-button')).toBeNull();
    expect(element.querySelector('#horizontal-side-by-side-button')).not.toBeNull();
  });

  it('hands each press to the viewer', async () => {
    const { element } = await render();
    for (const css of ['.documents-fullscreen-button', '#toggle-toolbar-button', '#vertical-side-by-side-button', '#horizontal-side-by-side-button']) {
      element.querySelector<HTMLElement>(css)!.click();
    }
    expect(state.calls).toEqual(['fullscreen', 'toolbar', 'vertical', 'horizontal']);
  });
});
