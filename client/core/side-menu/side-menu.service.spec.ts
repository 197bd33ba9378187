import { BreakpointObserver, BreakpointState } from '@angular/cdk/layout';
import { TestBed } from '@angular/core/testing';
import { BehaviorSubject, map } from 'rxjs';
import { describe, expect, it } from 'vitest';

import { NARROW_SCREEN_QUERY, SideMenuService } from './side-menu.service';

function setUp() {
  const narrow = new BehaviorSubject(false);
  const asked: string[] = [];
  const observer = {
    observe: (query: string) => {
      asked.push(query);
      return narrow.pipe(map((matches): BreakpointState => ({ matches, breakpoints: { [query]: matches } })));
    },
  };
  TestBed.configureTestingModule({ providers: [{ provide: BreakpointObserver, useValue: observer }] });
  document.body.className = 'unrelated';
  const service = TestBed.inject(SideMenuService);
  const seen = () => {
    TestBed.tick();
    return [service.mode(), document.body.className];
  };
  return { service, narrow: (on: boolean) => narrow.next(on), asked, seen };
}

describe('SideMenuService', () => {
  it('starts collapsed and mirrors the mode as the one menu class of the body', () => {
    const { service, seen, asked } = setUp();
    const states = [seen()];

    service.setMode('expanded');
    states.push(seen());
    service.setMode('collapsed');
    states.push(seen());

    expect(asked).toEqual([NARROW_SCREEN_QUERY]);
    expect(states).toEqual([
      ['collapsed', 'unrelated menu-collapsed'],
      ['expanded', 'unrelated menu-expanded'],
      ['collapsed', 'unrelated menu-collapsed'],
    ]);
  });

  it('shows the overlay while the screen is narrow and returns to the chosen mode', () => {
    const { service, narrow, seen } = setUp();
    service.setMode('expanded');

    narrow(true);
    const whileNarrow = seen();
    service.setMode('collapsed');
    const choiceWhileNarrow = seen();
    narrow(false);

    expect([whileNarrow, choiceWhileNarrow, seen()]).toEqual([
      ['overlay', 'unrelated menu-overlay'],
      ['overlay', 'unrelated menu-overlay'],
      ['collapsed', 'unrelated menu-collapsed'],
    ]);
  });
});
