import { ChangeDetectionStrategy, Component, input, output, signal } from '@angular/core';
import { type ComponentFixture, TestBed } from '@angular/core/testing';
import { By } from '@angular/platform-browser';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { DriveStore } from '../../drive/drive.store';
import { DigitalOrderQxbContainerComponent } from '../../drive/qxb/digital-order-qxb-container.component';
import { DigitalOrderVelbOrderViewComponent } from '../../drive/velb/order-view/digital-order-velb-order-view.component';
import { UserStore } from '../../core/user/user.store';
import { ToastService } from '../../core/dialogs/toast.service';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { FileViewerId } from '../../ui-components/file-viewer-id';
import { SplitterComponent } from '../../ui-components/splitter/splitter.component';
import type { FileEntry } from '../catalogue/file-entry';
import type { ConfirmationRequest } from '../confirmations/confirmation-request';
import { FileViewerComponent } from '../viewers/file-viewer.component';
import type { ViewerSelection } from '../viewers/viewer-selection';
import { DocumentsViewerComponent } from './documents-viewer.component';
import { DocumentsViewerService } from './documents-viewer.service';

@Component({ selector: 'tamorlink-ui-components-digital-order-velb-order-view', template: '' })
class StubVelbOrderViewComponent {}

@Component({ selector: 'tamorlink-ui-components-digital-order-qxb-container', template: '' })
class StubQxbContainerComponent {}

@Component({
  selector: 'tamorlink-ui-components-file-viewer',
  template: '{{ selectedFileEntry()?.fileStorageEntry?.uuid }}',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class StubFileViewerComponent {
  readonly selectedFileEntry = input<ViewerSelection | undefined>();
  readonly viewerId = input.required<FileViewerId>();
  readonly identifier = input.required<string>();
  readonly showToolbar = input(true);
  readonly activated = output<FileViewerId>();
  readonly confirmRequest = output<ConfirmationRequest>();
  readonly pageIndexChanged = output<number>();
}

let drive: { qxb: ReturnType<typeof signal<boolean>>; velb: ReturnType<typeof signal<boolean>>; dragging: boolean[] };
let sizes: Record<string, number>;
let stored: Record<string, number>[];
let logger: RecordingLogger;
let toasts: string[];

// The component measures the window once drawn: a landscape window of its own, whatever an
// earlier test file left in the global ResizeObserver.
const root = document.documentElement;
beforeEach(() => {
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  Object.defineProperty(root, 'clientWidth', { configurable: true, get: () => 1280 });
  Object.defineProperty(root, 'clientHeight', { configurable: true, get: () => 800 });
});
afterEach(() => {
  vi.unstubAllGlobals();
  delete (root as { clientWidth?: number }).clientWidth;
  delete (root as { clientHeight?: number }).clientHeight;
});

beforeEach(() => {
  drive = { qxb: signal(false), velb: signal(false), dragging: [] };
  sizes = { firstSplitAreaSize: 50, secondSplitAreaSize: 50, verticalFirstSplitAreaSize: 36, verticalSecondSplitAreaSize: 36 };
  stored = [];
  logger = new RecordingLogger();
  toasts = [];
  const size = (key: string) => () => sizes[key];
  TestBed.configureTestingModule({
    providers: [
      provideIonicAngular({ mode: 'md', animated: false }),
      provideTextsAsKeys(),
      provideRecordingLogger(logger),
      { provide: ToastService, useValue: { showErrorMessage: async (header: string) => void toasts.push(header) } },
      { provide: UserStore, useValue: { userProfile: signal({ userId: 1, customerId: 7 }) } },
      {
        provide: DriveStore,
        useValue: {
          runningDigitalOrderQxb: drive.qxb,
          runningDigitalOrderVelb: drive.velb,
          runningDigitalOrder: () => drive.qxb() || drive.velb(),
          setSplitAreaDragging: (on: boolean) => drive.dragging.push(on),
        },
      },
      {
        provide: ConfigurationStore,
        useValue: {
          firstSplitAreaSize: size('firstSplitAreaSize'),
          secondSplitAreaSize: size('secondSplitAreaSize'),
          verticalFirstSplitAreaSize: size('verticalFirstSplitAreaSize'),
          verticalSecondSplitAreaSize: size('verticalSecondSplitAreaSize'),
          setSplitAreaSize: vi.fn(async (patch: Record<string, number>) => void stored.push(patch)),
        },
      },
    ],
  });
  TestBed.overrideComponent(DocumentsViewerComponent, {
    remove: { imports: [FileViewerComponent, DigitalOrderVelbOrderViewComponent, DigitalOrderQxbContainerComponent] },
    add: { imports: [StubFileViewerComponent, StubVelbOrderViewComponent, StubQxbContainerComponent] },
  });
});

const file = (uuid: string): FileEntry => ({ uuid, parentUuid: 'a', name: uuid, fileType: 'pdf', checksum: uuid });

async function render(setup: (viewer: DocumentsViewerService) => void) {
  const viewer = TestBed.inject(DocumentsViewerService);
  setup(viewer);
  const fixture: ComponentFixture<DocumentsViewerComponent> = TestBed.createComponent(DocumentsViewerComponent);
  await fixture.whenStable();
  const element = fixture.nativeElement as HTMLElement;
  const splitters = () => fixture.debugElement.queryAll(By.directive(SplitterComponent)).map((d) => d.componentInstance as SplitterComponent);
  const layout = () => {
    const [outer, inner] = splitters();
    const viewers = [...element.querySelectorAll('tamorlink-ui-components-file-viewer')];
    return {
      outer: `${outer.direction()} ${outer.active() ? 'active' : 'single'} ${outer.size()}`,
      inner: inner ? `${inner.active() ? 'active' : 'single'} ${inner.size()}` : 'none',
      viewers: viewers.map((v) => `${v.textContent?.trim() || '-'}${v.className ? ` ${v.className}` : ''}`),
      order: element.querySelector('tamorlink-ui-components-digital-order-qxb-container')
        ? 'qxb'
        : element.querySelector('tamorlink-ui-components-digital-order-velb-order-view')
          ? 'velb'
          : 'none',
    };
  };
  return { fixture, viewer, splitters, layout };
}

describe('DocumentsViewerComponent', () => {
  it.each([
    { name: 'one document', split: 'none', order: 'none', outer: 'horizontal single 50', inner: 'none', viewers: ['a'], shown: 'none' },
    {
      name: 'side by side',
      split: 'vertical',
      order: 'none',
      outer: 'horizontal active 50',
      inner: 'single 50',
      viewers: ['a file-viewer-inactive', 'b file-viewer-active'],
      shown: 'none',
    },
    {
      name: 'stacked',
      split: 'horizontal',
      order: 'none',
      outer: 'vertical active 36',
      inner: 'single 36',
      viewers: ['a file-viewer-inactive', 'b file-viewer-active'],
      shown: 'none',
    },
    { name: 'a VLB order beside one document', split: 'none', order: 'velb', outer: 'horizontal active 50', inner: 'single 50', viewers: ['a'], shown: 'velb' },
    {
      name: 'a QXB order under a side-by-side split',
      split: 'vertical',
      order: 'qxb',
      outer: 'horizontal active 50',
      inner: 'active 50',
      viewers: ['a file-viewer-inactive', 'b file-viewer-active'],
      shown: 'qxb',
    },
  ])('lays out $name', async ({ split, order, outer, inner, viewers, shown }) => {
    if (order === 'qxb') drive.qxb.set(true);
    if (order === 'velb') drive.velb.set(true);
    const { layout } = await render((viewer) => {
      viewer.onEntrySelected(file('a'));
      if (split === 'vertical') viewer.toggleVerticalSideBySideView();
      if (split === 'horizontal') viewer.toggleHorizontalSideBySideView();
      if (split !== 'none') viewer.onEntrySelected(file('b'));
    });
    expect(layout()).toEqual({ outer, inner, viewers, order: shown });
  });

  it.each([
    { split: 'vertical', splitter: 0, key: 'firstSplitAreaSize' },
    { split: 'vertical', splitter: 1, key: 'secondSplitAreaSize' },
    { split: 'horizontal', splitter: 0, key: 'verticalFirstSplitAreaSize' },
    { split: 'horizontal', splitter: 1, key: 'verticalSecondSplitAreaSize' },
  ])('stores a drag of splitter $splitter in a $split split as $key, with drive mode told around it', async ({ split, splitter, key }) => {
    drive.velb.set(true);
    const { splitters } = await render((viewer) =>
      split === 'vertical' ? viewer.toggleVerticalSideBySideView() : viewer.toggleHorizontalSideBySideView(),
    );
    const dragged = splitters()[splitter];
    dragged.dragStart.emit();
    expect(drive.dragging).toEqual([true]);
    dragged.dragEnd.emit(70);
    expect(drive.dragging).toEqual([true, false]);
    expect(stored).toEqual([{ [key]: 70 }]);
  });

  it('a size that cannot be stored shows its text and is logged', async () => {
    const configuration = TestBed.inject(ConfigurationStore) as unknown as { setSplitAreaSize: ReturnType<typeof vi.fn> };
    configuration.setSplitAreaSize.mockRejectedValueOnce(new Error('quota exceeded'));
    const { splitters } = await render((viewer) => viewer.toggleVerticalSideBySideView());
    splitters()[0].dragEnd.emit(70);
    await vi.waitFor(() => expect(toasts).toEqual(['documentViewer.splitSizeNotSaved']));
    expect(logger.texts('error')).toEqual(['DocumentsViewerComponent: Action failed: documentViewer.splitSizeNotSaved']);
  });

  it('routes what a viewer reports to the service', async () => {
    const { fixture, viewer } = await render((service) => {
      service.onEntrySelected(file('a'));
      service.toggleVerticalSideBySideView();
    });
    const [primary] = fixture.debugElement.queryAll(By.directive(StubFileViewerComponent)).map((d) => d.componentInstance as StubFileViewerComponent);
    primary.activated.emit(FileViewerId.primaryFileViewer);
    primary.pageIndexChanged.emit(6);
    expect(viewer.activeFileViewer()).toBe(FileViewerId.primaryFileViewer);
    expect(viewer.primaryFileEntry()?.pageIndex).toBe(6);
  });
});
