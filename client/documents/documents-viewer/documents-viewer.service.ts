import { DOCUMENT } from '@angular/common';
import { Injectable, Injector, computed, effect, inject, signal, untracked } from '@angular/core';

import { sameUserProfile } from '../../core/user/user-profile';
import { UserStore } from '../../core/user/user.store';
import { FileViewerId } from '../../ui-components/file-viewer-id';
import type { FileEntry } from '../catalogue/file-entry';
import type { ConfirmationRequest } from '../confirmations/confirmation-request';
import type { ViewerSelection } from '../viewers/viewer-selection';
import { ConfirmationFlowService } from './confirmation-flow.service';
import { type SplitState, horizontalEnabled, splitEnabled, toggleHorizontal, toggleVertical, verticalEnabled } from './split-state';

const INITIAL_SPLIT: SplitState = { horizontal: false, vertical: false, verticalAllowed: true, active: FileViewerId.primaryFileViewer };

/**
 * What the two document viewers show and which of them takes the next selection. Lives as long
 * as the client; another user's login starts it afresh.
 */
@Injectable({ providedIn: 'root' })
export class DocumentsViewerService {
  private readonly injector = inject(Injector);
  private readonly primary = signal<ViewerSelection | undefined>(undefined);
  private readonly secondary = signal<ViewerSelection | undefined>(undefined);
  private readonly split = signal<SplitState>(INITIAL_SPLIT);
  private readonly fullScreen = signal(false);
  private readonly toolbar = signal(true);

  readonly primaryFileEntry = this.primary.asReadonly();
  readonly secondaryFileEntry = this.secondary.asReadonly();
  readonly activeFileViewer = computed(() => this.split().active);
  readonly fullScreenEnabled = this.fullScreen.asReadonly();
  readonly showToolbar = this.toolbar.asReadonly();
  readonly allowVerticalSideBySideView = computed(() => this.split().verticalAllowed);
  readonly horizontalSideBySideViewEnabled = computed(() => horizontalEnabled(this.split()));
  readonly verticalSideBySideViewEnabled = computed(() => verticalEnabled(this.split()));
  readonly sideBySideViewEnabled = computed(() => splitEnabled(this.split()));

  /** The entries the document lists mark as shown. */
  readonly activeEntries = computed<readonly ViewerSelection[]>(() => {
    const shown: ViewerSelection[] = [];
    const primary = this.primary();
    const secondary = this.secondary();
    if (primary) shown.push(primary);
    if (secondary && this.sideBySideViewEnabled()) shown.push(secondary);
    return shown;
  });

  constructor() {
    const body = inject(DOCUMENT).body;
    effect(() => body.classList.toggle('fullscreen', this.fullScreen()));
    const users = inject(UserStore);
    let shownFor = untracked(() => users.userProfile());
    effect(() => {
      const profile = users.userProfile();
      if (sameUserProfile(profile, shownFor)) return;
      shownFor = profile;
      untracked(() => this.reset());
    });
  }

  onEntrySelected(entry: FileEntry, pageIndex?: number): void {
    if (entry.fileType === 'dir') return;
    this.viewer(this.split().active).set({ fileStorageEntry: entry, pageIndex });
  }

  setPageIndex(viewerId: FileViewerId, pageIndex: number): void {
    const viewer = this.viewer(viewerId);
    const shown = viewer();
    if (!shown || shown.pageIndex === pageIndex) return;
    viewer.set({ ...shown, pageIndex });
  }

  setActiveFileViewer(viewerId: FileViewerId): void {
    this.split.update((state) => (state.active === viewerId ? state : { ...state, active: viewerId }));
  }

  toggleHorizontalSideBySideView(): void {
    this.split.update(toggleHorizontal);
  }

  toggleVerticalSideBySideView(): void {
    this.split.update(toggleVertical);
  }

  setAllowVerticalSideBySideView(allowed: boolean): void {
    this.split.update((state) => (state.verticalAllowed === allowed ? state : { ...state, verticalAllowed: allowed }));
  }

  toggleToolbar(): void {
    this.toolbar.update((shown) => !shown);
  }

  toggleFullScreen(): void {
    this.fullScreen.update((on) => !on);
  }

  disableFullScreen(): void {
    this.fullScreen.set(false);
  }

  /** Runs the confirmation flow; its dialogs are looked up only when a confirmation starts. */
  confirmRequest(request: ConfirmationRequest): Promise<void> {
    return this.injector.get(ConfirmationFlowService).run(request);
  }

  private viewer(viewerId: FileViewerId) {
    return viewerId === FileViewerId.secondaryFileViewer ? this.secondary : this.primary;
  }

  private reset(): void {
    this.primary.set(undefined);
    this.secondary.set(undefined);
    this.split.set(INITIAL_SPLIT);
    this.fullScreen.set(false);
    this.toolbar.set(true);
  }
}
