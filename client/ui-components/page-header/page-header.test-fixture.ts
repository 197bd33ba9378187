// A page with a header and the fakes of what the header reads, for the header's tests.
import { ChangeDetectionStrategy, Component, OnInit, WritableSignal, input, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../core/ionic/ionic';

import { registerAppIcons } from '../../core/icons/app-icons';
import { NetworkStatusService } from '../../core/device/network-status.service';
import type { User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import { DarkModeService } from '../../core/window/dark-mode.service';
import { DriveStore } from '../../drive/drive.store';
import { idleDriveStatus } from '../../drive/drive-store.test-fixture';
import { PageHeaderButtonsComponent } from './page-header-buttons.component';
import { PageHeaderComponent } from './page-header.component';

/** A header control with state of its own: counts how often it is created. */
@Component({
  selector: 'test-counting-button',
  template: `<button type="button" class="counting-button" [style.width.px]="width()">
    {{ name() }}@if (showLabel()) {<span class="label"> label</span>}
  </button>`,
  styles: ':host { display: inline-block; } button { height: 32px; padding: 0; border: 0; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class CountingButtonComponent implements OnInit {
  static created: string[] = [];
  readonly name = input.required<string>();
  readonly width = input(100);
  readonly showLabel = input(false);

  ngOnInit(): void {
    CountingButtonComponent.created.push(this.name());
  }
}

export interface HeaderPageOptions {
  start?: boolean;
  /** Names of the end header-buttons components, in order. */
  ends?: string[];
  endWidth?: number;
}

@Component({
  selector: 'test-header-page',
  imports: [PageHeaderComponent, PageHeaderButtonsComponent, CountingButtonComponent],
  template: `
    <tamorlink-ui-components-page-header>
      @if (options().start) {
        <tamorlink-ui-components-page-header-buttons slot="start">
          <ng-template><button type="button" class="start-button">S</button></ng-template>
        </tamorlink-ui-components-page-header-buttons>
      }
      @for (name of options().ends ?? []; track name) {
        <tamorlink-ui-components-page-header-buttons>
          <ng-template let-showLabel="showLabel">
            <test-counting-button [name]="name" [width]="options().endWidth ?? 100" [showLabel]="showLabel" />
          </ng-template>
        </tamorlink-ui-components-page-header-buttons>
      }
      <span class="page-title">Title</span>
    </tamorlink-ui-components-page-header>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class HeaderPageComponent {
  readonly options = input<HeaderPageOptions>({});
}

export interface HeaderWorld {
  user: WritableSignal<User | null>;
  online: WritableSignal<boolean>;
  dark: WritableSignal<boolean>;
  toggles: { count: number };
  /** The drive activities the status icons show. */
  drive: ReturnType<typeof idleDriveStatus>;
}

export function provideHeaderWorld(world: Partial<{ user: User | null; online: boolean; dark: boolean }> = {}): HeaderWorld {
  const state: HeaderWorld = {
    user: signal(world.user === undefined ? { id: 'u1' } : world.user),
    online: signal(world.online ?? true),
    dark: signal(world.dark ?? false),
    toggles: { count: 0 },
    drive: idleDriveStatus(),
  };
  registerAppIcons();
  TestBed.configureTestingModule({
    providers: [
      provideIonicAngular({ mode: 'md', animated: false }),
      { provide: UserStore, useValue: { currentUser: state.user } },
      { provide: NetworkStatusService, useValue: { isOnline: state.online } },
      { provide: DriveStore, useValue: state.drive },
      {
        provide: DarkModeService,
        useValue: {
          darkModeActive: state.dark,
          toggleDarkMode: () => {
            state.toggles.count++;
            state.dark.update((dark) => !dark);
          },
        },
      },
    ],
  });
  return state;
}

export async function renderHeaderPage(options: HeaderPageOptions = {}, attach = false) {
  const fixture = TestBed.createComponent(HeaderPageComponent);
  fixture.componentRef.setInput('options', options);
  if (attach) document.body.appendChild(fixture.nativeElement);
  await fixture.whenStable();
  const page = fixture.nativeElement as HTMLElement;
  /** The visible bar, not the measuring copy. */
  const bar = () => page.querySelector<HTMLElement>('.page-header-bar')!;
  return { fixture, page, bar };
}
