import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';

import type { SplitDirection } from './split-position';
import { SplitterAreaComponent } from './splitter-area.component';
import { GUTTER_OVERLAY_CLASS } from './splitter-gutter.component';
import { SplitterComponent } from './splitter.component';

@Component({
  imports: [SplitterComponent, SplitterAreaComponent],
  template: `
    <div class="frame" [style.width.px]="width()" [style.height.px]="height()">
      <tamorlink-ui-components-splitter
        [direction]="direction()"
        [size]="size()"
        [active]="active()"
        (dragStart)="events.push('start')"
        (dragEnd)="events.push($event)"
      >
        <tamorlink-ui-components-splitter-area><div class="content one">one</div></tamorlink-ui-components-splitter-area>
        <tamorlink-ui-components-splitter-area><iframe class="content two" srcdoc="two"></iframe></tamorlink-ui-components-splitter-area>
      </tamorlink-ui-components-splitter>
    </div>
  `,
  styles: '.frame { position: absolute; left: 0; top: 0; } .content { width: 100%; height: 100%; border: 0; display: block; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class SplitPageComponent {
  readonly direction = signal<SplitDirection>('horizontal');
  readonly size = signal(50);
  readonly active = signal(true);
  readonly width = signal(1000);
  readonly height = signal(500);
  readonly events: (string | number)[] = [];
}

afterEach(() => {
  document.querySelectorAll(`ng-component, .${GUTTER_OVERLAY_CLASS}, .cover`).forEach((element) => element.remove());
  document.body.style.cursor = '';
});

async function render(setup: (page: SplitPageComponent) => void = () => undefined) {
  const fixture = TestBed.createComponent(SplitPageComponent);
  setup(fixture.componentInstance);
  document.body.appendChild(fixture.nativeElement);
  await fixture.whenStable();
  const page = fixture.componentInstance;
  const element = fixture.nativeElement as HTMLElement;
  const overlay = () => document.querySelector<HTMLElement>(`.${GUTTER_OVERLAY_CLASS}`);
  const firstArea = () => element.querySelector<HTMLElement>('.splitter-area-first')!.getBoundingClientRect();
  const settle = async () => {
    await fixture.whenStable();
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  };
  /** Mouse events at percentages of the 1000 × 500 frame. */
  const mouse = (target: EventTarget, type: string, percent: number, button = 0) => {
    const horizontal = page.direction() === 'horizontal';
    const at = horizontal ? { clientX: percent * 10, clientY: 250 } : { clientX: 500, clientY: percent * 5 };
    return target.dispatchEvent(new MouseEvent(type, { ...at, button, bubbles: true, cancelable: true }));
  };
  const touch = (target: EventTarget, type: string, percents: number[]) => {
    const touches = percents.map((percent, index) => new Touch({ identifier: index, target, clientX: percent * 10, clientY: 250 }));
    const list = type === 'touchend' ? [] : touches;
    return target.dispatchEvent(new TouchEvent(type, { touches: list, changedTouches: touches, bubbles: true, cancelable: true }));
  };
  return { fixture, page, element, overlay, firstArea, settle, mouse, touch };
}

describe('Splitter layout', () => {
  it('gives the first area its share and lays the overlay over the gutter', async () => {
    const { firstArea, overlay, element } = await render();
    const gutter = element.querySelector('tamorlink-ui-components-splitter-gutter')!.getBoundingClientRect();
    const placed = overlay()!.getBoundingClientRect();

    expect(firstArea().width).toBe(500);
    expect(gutter.width).toBe(10);
    expect([placed.width, placed.height]).toEqual([20, 32]);
    expect(placed.left + placed.width / 2).toBeCloseTo(gutter.left + gutter.width / 2, 0);
    expect(overlay()!.parentElement).toBe(document.body);
    expect(getComputedStyle(overlay()!).cursor).toBe('ew-resize');
    expect(Number(getComputedStyle(overlay()!).zIndex)).toBe(100);
  });

  it('keeps the line at its distance to the pointer: press at 52, move to 62 gives 60', async () => {
    const { page, overlay, firstArea, mouse, settle } = await render();
    mouse(overlay()!, 'mousedown', 52);
    expect(document.body.style.cursor).toBe('ew-resize');
    mouse(document, 'mousemove', 62);
    await settle();
    expect(firstArea().width).toBe(600);
    mouse(document, 'mouseup', 62);
    expect(page.events).toEqual(['start', 60]);
    expect(document.body.style.cursor).toBe('');
  });

  it.each([
    ['far left', -50, 10],
    ['far right, released outside the window', 400, 90],
  ])('stops a drag to the %s at its limit', async (_name, percent, expected) => {
    const { page, overlay, firstArea, mouse, settle } = await render();
    mouse(overlay()!, 'mousedown', 50);
    mouse(document, 'mousemove', percent);
    mouse(document, 'mouseup', percent);
    await settle();
    expect(firstArea().width).toBe(expected * 10);
    expect(page.events).toEqual(['start', expected]);
  });

  it('takes the offset from the share on screen when the owner did not store the last drag', async () => {
    const { page, overlay, firstArea, mouse, settle } = await render((p) => p.size.set(30));
    mouse(overlay()!, 'mousedown', 30);
    mouse(document, 'mousemove', 70);
    mouse(document, 'mouseup', 70);
    await settle();
    mouse(overlay()!, 'mousedown', 70);
    mouse(document, 'mousemove', 71);
    await settle();
    expect(firstArea().width).toBe(710);
    mouse(document, 'mouseup', 71);
    expect(page.events).toEqual(['start', 70, 'start', 71]);
  });

  it('drags stacked areas by the y coordinate with the ns cursor', async () => {
    const { page, overlay, firstArea, mouse, settle } = await render((p) => p.direction.set('vertical'));
    expect(getComputedStyle(overlay()!).cursor).toBe('ns-resize');
    mouse(overlay()!, 'mousedown', 50);
    mouse(document, 'mousemove', 25);
    mouse(document, 'mouseup', 25);
    await settle();
    expect(firstArea().height).toBe(125);
    expect(page.events).toEqual(['start', 25]);
  });

  it('prevents and stops the events it handles; another button starts nothing', async () => {
    const { page, overlay, mouse } = await render();
    const seen: string[] = [];
    const record = (event: Event) => seen.push(event.type);
    document.body.addEventListener('mousedown', record);
    document.body.addEventListener('mousemove', record);
    try {
      expect(mouse(overlay()!, 'mousedown', 50, 2)).toBe(true);
      expect(page.events).toEqual([]);
      expect(mouse(overlay()!, 'mousedown', 50)).toBe(false);
      expect(mouse(document.body, 'mousemove', 55)).toBe(false);
      expect(seen).toEqual(['mousedown']);
      mouse(document, 'mouseup', 55);
    } finally {
      document.body.removeEventListener('mousedown', record);
      document.body.removeEventListener('mousemove', record);
    }
  });

  it('drags with exactly one finger and ignores two', async () => {
    const { page, overlay, firstArea, touch, settle } = await render();
    expect(touch(overlay()!, 'touchstart', [50, 60])).toBe(true);
    expect(page.events).toEqual([]);

    touch(overlay()!, 'touchstart', [50]);
    touch(document, 'touchmove', [40]);
    touch(document, 'touchmove', [35, 80]);
    touch(document, 'touchend', [35]);
    await settle();
    expect(firstArea().width).toBe(400);
    expect(page.events).toEqual(['start', 40]);
  });

  it('shows only the first area, at full size and without gutter, while inactive', async () => {
    const { page, element, firstArea, overlay, fixture, settle } = await render();
    page.active.set(false);
    await fixture.whenStable();
    await settle();
    expect(firstArea().width).toBe(1000);
    expect(element.querySelector('tamorlink-ui-components-splitter-gutter')).toBeNull();
    expect(element.querySelector('.two')).toBeNull();
    expect(overlay()).toBeNull();
  });

  it('follows a layout change and hides the overlay while something covers the gutter', async () => {
    const { page, overlay, fixture, settle } = await render();
    page.width.set(600);
    await fixture.whenStable();
    await settle();
    expect(Math.round(overlay()!.getBoundingClientRect().left + 10)).toBe(305);

    const cover = Object.assign(document.createElement('div'), { className: 'cover' });
    Object.assign(cover.style, { position: 'fixed', inset: '0', zIndex: '20000', background: 'white' });
    document.body.appendChild(cover);
    window.dispatchEvent(new Event('resize'));
    expect(overlay()!.style.display).toBe('none');

    cover.remove();
    window.dispatchEvent(new Event('resize'));
    expect(overlay()!.style.display).toBe('block');
  });

  it('removes the overlay, its listeners and the cursor when destroyed mid-drag', async () => {
    const { page, overlay, mouse, fixture } = await render();
    mouse(overlay()!, 'mousedown', 50);
    fixture.destroy();
    expect(document.querySelector(`.${GUTTER_OVERLAY_CLASS}`)).toBeNull();
    expect(document.body.style.cursor).toBe('');
    expect(mouse(document, 'mousemove', 70)).toBe(true);
    mouse(document, 'mouseup', 70);
    expect(page.events).toEqual(['start']);
  });
});
