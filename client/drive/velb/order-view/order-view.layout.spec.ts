import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../../core/ionic/ionic';
import { afterEach, describe, expect, it } from 'vitest';

import { ConfigurationStore } from '../../../core/configuration/configuration.store';
import { provideTextsAsKeys } from '../../../testing/texts-as-keys';
import type { DigitalOrderVelbUserRole } from '../../drive-records';
import { DriveStore } from '../../drive.store';
import type { DigitalOrder, DigitalOrderList, DigitalOrderStatus } from '../order-list';
import { DigitalOrderVelbOrderViewComponent } from './digital-order-velb-order-view.component';
import { fitRevokedWatermark } from './order-view-state';
import { fakeOrderWorld } from './order-view.test-fixture';

@Component({
  imports: [DigitalOrderVelbOrderViewComponent],
  template: `
    <div class="area" [style.width.px]="width()" [style.height.px]="height()">
      <tamorlink-ui-components-digital-order-velb-order-view />
    </div>
  `,
  styles: '.area { position: absolute; left: 0; top: 0; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class OrderArea {
  readonly width = signal(600);
  readonly height = signal(500);
}

const LONG = `<h1>Befehl</h1>${'<p>Langsam fahren bis zum Signal.</p>'.repeat(80)}`;
const order = (status: DigitalOrderStatus, id: string, contentHtml = '<p>Kurz.</p>', isRevoked = false): DigitalOrder => ({ id, status, contentHtml, isRevoked });
const listOf = (digitalOrders: DigitalOrder[], userRole: DigitalOrderVelbUserRole = 'LeadingTrainDriver'): DigitalOrderList => ({
  trainNumber: '4711',
  operationDate: '2026-12-16',
  userRole,
  version: 'v1',
  usedStyling: 'body { font: 16px sans-serif; margin: 8px; }',
  digitalOrders,
});

const attached: HTMLElement[] = [];
afterEach(() => attached.splice(0).forEach((element) => element.remove()));

async function render(list: DigitalOrderList, { selected = 0, width = 600, height = 500 } = {}) {
  const { providers, calls, selectedOrderIndex } = fakeOrderWorld(list, selected);
  const dragging = signal(false);
  TestBed.configureTestingModule({
    providers: [
      provideIonicAngular({ mode: 'md', animated: false }),
      provideTextsAsKeys(),
      ...providers,
      { provide: ConfigurationStore, useValue: { velbDigitalOrderMode: signal('demo') } },
      { provide: DriveStore, useValue: { splitAreaDragging: dragging } },
    ],
  });
  const fixture = TestBed.createComponent(OrderArea);
  fixture.componentInstance.width.set(width);
  fixture.componentInstance.height.set(height);
  attached.push(fixture.nativeElement as HTMLElement);
  document.body.appendChild(fixture.nativeElement as HTMLElement);
  await fixture.whenStable();
  const view = fixture.nativeElement as HTMLElement;
  const find = <T extends Element = HTMLElement>(css: string) => view.querySelector<T>(css);
  const frame = () => find<HTMLIFrameElement>('iframe')!;
  const resize = async (w: number, h: number) => {
    fixture.componentInstance.width.set(w);
    fixture.componentInstance.height.set(h);
    await fixture.whenStable();
    await expect.poll(() => find('.order-frame')?.getBoundingClientRect().width).toBe(w);
  };
  const confirmRequiresReading = () => find('#velb-order-confirm')!.classList.contains('review-required');
  const shown = (element: Element | null) => !!element && getComputedStyle(element).display !== 'none';
  const scroller = async () => {
    await expect.poll(() => frame().contentDocument?.URL === 'about:srcdoc' && frame().contentDocument?.readyState === 'complete').toBe(true);
    return frame().contentDocument!.scrollingElement!;
  };
  return { fixture, view, find, frame, resize, selectedOrderIndex, dragging, calls, confirmRequiresReading, shown, scroller };
}

const navNumbers = (view: HTMLElement) => [...view.querySelectorAll('.order')].map((button) => Number(button.textContent!.trim()));

describe('VLB order view layout', () => {
  it('hands the frame the document exactly as given: its type, title, the list\'s style sheet and the order\'s own markup', async () => {
    const { frame, scroller } = await render(listOf([order('New', 'styled', '<h1 style="letter-spacing: 3px">Befehl</h1><table><tr><td>km 12,4</td></tr></table>')]));
    await scroller();
    const page = frame().contentDocument!;
    expect([page.compatMode, page.doctype?.name, page.title, page.documentElement.lang]).toEqual(['CSS1Compat', 'html', 'Tamor|Link', 'de']);
    expect(page.body.textContent).not.toContain('Tamor|Link');
    expect(getComputedStyle(page.body).margin).toBe('8px');
    expect(getComputedStyle(page.querySelector('main > h1')!).letterSpacing).toBe('3px');
    expect(page.querySelector('main td')?.textContent).toBe('km 12,4');
    expect(frame().title).toBe('Digital order styled');
  });

  it('counts an order that fits the frame as read at once', async () => {
    const { confirmRequiresReading } = await render(listOf([order('New', 'short')]));
    await expect.poll(confirmRequiresReading).toBe(false);
  });

  it('counts a long order as read only at its end; scrolling up keeps it, a smaller frame withdraws it', async () => {
    const { frame, find, confirmRequiresReading, scroller, resize, calls } = await render(listOf([order('New', 'long', LONG)]));
    expect(frame().getAttribute('sandbox')).toBe('allow-same-origin');
    const page = await scroller();
    await expect.poll(() => !!find('.more')).toBe(true);
    expect(confirmRequiresReading()).toBe(true);
    find('#velb-order-confirm')!.click();
    await expect.poll(() => calls).toEqual(['alert digitalOrderVelb.order.reviewRequired']);

    page.scrollTop = page.scrollHeight;
    await expect.poll(confirmRequiresReading).toBe(false);
    expect(find('.more')).toBeNull();
    page.scrollTop = 0;
    await expect.poll(() => !!find('.more')).toBe(true);
    expect(confirmRequiresReading()).toBe(false);
    find('#velb-order-confirm')!.click();
    await expect.poll(() => calls).toHaveLength(2);
    expect(calls[1]).toBe('acknowledge long');

    page.scrollTop = page.scrollHeight;
    await expect.poll(() => find('.more')).toBeNull();
    await resize(600, 350);
    await expect.poll(confirmRequiresReading).toBe(true);
    find('#velb-order-confirm')!.click();
    await expect.poll(() => calls).toHaveLength(3);
    expect(calls[2]).toBe('alert digitalOrderVelb.order.reviewRequired');
  });

  it('keeps the reading while a splitter is dragged, then redraws the frame where it was and checks its size', async () => {
    const { frame, confirmRequiresReading, scroller, resize, dragging, fixture } = await render(listOf([order('New', 'long', LONG)]));
    const page = await scroller();
    page.scrollTop = page.scrollHeight;
    await expect.poll(confirmRequiresReading).toBe(false);
    const top = page.scrollTop;

    dragging.set(true);
    await fixture.whenStable();
    expect(getComputedStyle(frame()).pointerEvents).toBe('none');
    await resize(600, 350);
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 100)));
    expect(confirmRequiresReading()).toBe(false);

    dragging.set(false);
    await fixture.whenStable();
    await expect.poll(confirmRequiresReading).toBe(true);
    expect(page.scrollTop).toBe(top);
    expect(frame().style.display).toBe('');
  });

  it('fits the revoked watermark along the diagonal of the document, again after a resize', async () => {
    const { find, resize } = await render(listOf([order('New', 'r', '<p>x</p>', true)]));
    const fitted = async () => {
      const area = find('tamorlink-ui-components-order-view-iframe-revoked-watermark')!;
      const text = area.querySelector<HTMLElement>('.text')!;
      const expected = () => fitRevokedWatermark({ width: area.clientWidth, height: area.clientHeight }, { width: text.offsetWidth, height: text.offsetHeight })!;
      const placed = () => text.style.transform.match(/^translate\(-50%, -50%\) rotate\((\S+)rad\) scale\((\S+)\)$/)?.slice(1).map(Number) ?? [];
      // The text may still change size as its typeface arrives.
      await expect
        .poll(() => [placed().map((n) => n.toFixed(4)), [expected().angle.toFixed(4), expected().scale.toFixed(4)]])
        .toSatisfy(([got, wanted]) => got.join() === wanted.join());
      const outer = area.getBoundingClientRect();
      const box = text.getBoundingClientRect();
      // Within the margin, touching it on one side, centred, rising to the upper right.
      expect(box.width).toBeLessThanOrEqual(outer.width - 16 + 0.5);
      expect(box.height).toBeLessThanOrEqual(outer.height - 16 + 0.5);
      expect(Math.max(box.width - (outer.width - 16), box.height - (outer.height - 16))).toBeGreaterThan(-0.5);
      expect(box.left + box.width / 2).toBeCloseTo(outer.left + outer.width / 2, 0);
      expect(box.top + box.height / 2).toBeCloseTo(outer.top + outer.height / 2, 0);
      expect(expected().angle).toBeCloseTo(-Math.atan2(outer.height, outer.width));
      expect(getComputedStyle(area).pointerEvents).toBe('none');
    };
    await fitted();
    await resize(1000, 300);
    await fitted();
    expect(find('.heading')!.textContent).toContain('digitalOrderVelb.order.revoked');
  });

  it('twelve orders in a 400 px strip: five shown around the seventh, arrows with the hidden counts', async () => {
    const statuses: DigitalOrderStatus[] = ['Completed', 'Acknowledged', 'Completed', 'Completed', 'New', 'New', 'New', 'New', 'New', 'Completed', 'Completed', 'Acknowledged'];
    const { view, find, fixture, selectedOrderIndex } = await render(
      listOf(statuses.map((status, i) => order(status, `o${i}`))),
      { selected: 6, width: 408 },
    );
    const badge = (side: string) => {
      const element = find(`.arrow.${side} .badge`);
      return element && `${element.textContent!.trim()} ${element.className.replace('badge status--', '')}`;
    };
    await expect.poll(() => navNumbers(view)).toEqual([5, 6, 7, 8, 9]);
    expect(find('tamorlink-ui-components-order-velb-order-navigation')!.getBoundingClientRect().width).toBe(400);
    expect([badge('back'), badge('forward')]).toEqual(['4 confirmed', '3 confirmed']);
    const circle = getComputedStyle(find('.arrow.back .badge')!);
    expect([circle.width, circle.height, circle.borderRadius, circle.fontSize]).toEqual(['16px', '16px', '50%', '8px']);
    const selected = find('.order.selected')!;
    expect(selected.textContent!.trim()).toBe('7');
    const ring = getComputedStyle(selected, '::after');
    expect([selected.getBoundingClientRect().width, selected.getBoundingClientRect().height, ring.width, ring.height, ring.borderRadius]).toEqual([40, 36, '48px', '44px', '6px']);

    find<HTMLButtonElement>('.arrow.forward')!.click();
    await fixture.whenStable();
    expect(navNumbers(view)).toEqual([6, 7, 8, 9, 10]);
    expect([badge('back'), badge('forward')]).toEqual(['5 open', '2 confirmed']);
    find<HTMLButtonElement>('.arrow.forward')!.click();
    find<HTMLButtonElement>('.arrow.forward')!.click();
    await fixture.whenStable();
    expect(navNumbers(view)).toEqual([8, 9, 10, 11, 12]);
    expect([badge('back'), badge('forward')]).toEqual(['7 open', null]);
    expect(find<HTMLButtonElement>('.arrow.forward')!.disabled).toBe(true);

    [...view.querySelectorAll<HTMLButtonElement>('.order')].find((button) => button.textContent!.trim() === '12')!.click();
    await fixture.whenStable();
    expect(selectedOrderIndex()).toBe(11);
    expect(find('.order.selected')!.textContent!.trim()).toBe('12');
    expect(find('.heading')!.textContent).toContain('digitalOrderVelb.order.headingOrder');
  });

  it.each([
    ['fit without arrows at 680 px', 688, 12, false],
    ['need arrows at 670 px', 678, 12, true],
  ])('twelve orders %s', async (_name, width, count, arrows) => {
    const { view, find } = await render(listOf(Array.from({ length: count }, (_, i) => order('New', `o${i}`))), { width });
    await expect.poll(() => navNumbers(view).length).toBe(arrows ? Math.floor((width - 8 - 88) / 56) : count);
    expect(!!find('.arrow')).toBe(arrows);
  });

  it('the list shrank below the position shown: the last order is shown and framed', async () => {
    const { view, find } = await render(listOf([order('New', 'a'), order('Acknowledged', 'b')]), { selected: 5 });
    await expect.poll(() => find('.order.selected')?.textContent?.trim()).toBe('2');
    expect(navNumbers(view)).toEqual([1, 2]);
    expect(find('#velb-order-archive')).not.toBeNull();
  });

  it.each([
    [359, true],
    [360, false],
  ])('at %i px the minimum-width warning stands in for the order: %s', async (width, warned) => {
    const { find, shown } = await render(listOf([order('New', 'a')]), { width });
    await expect.poll(() => shown(find('.min-width-warning'))).toBe(warned);
    expect([shown(find('.heading')), shown(find('.document')), shown(find('tamorlink-ui-components-order-velb-order-navigation'))]).toEqual([!warned, !warned, !warned]);
  });

  it('shows the heading, not the warning, for a list without orders however narrow', async () => {
    const { find, shown } = await render(listOf([]), { width: 300 });
    expect(shown(find('.heading'))).toBe(true);
    expect(find('.min-width-warning')).toBeNull();
    expect(find('.heading')!.textContent).toContain('digitalOrderVelb.order.noOrders');
  });

  it.each<[DigitalOrderStatus, number, string, boolean, number]>([
    ['New', 479, '#velb-order-confirm', false, 4],
    ['New', 480, '#velb-order-confirm', true, 8],
    ['Acknowledged', 479, '#velb-order-archive', false, 4],
    ['Completed', 479, '#velb-order-undo', false, 4],
    ['Completed', 480, '#velb-order-undo', true, 8],
  ])('%s order at %i px: %s shows its label %s, side padding %i px', async (status, width, button, label, padding) => {
    const { find } = await render(listOf([order(status, 'a')]), { width });
    const element = find(button)!;
    await expect.poll(() => element.shadowRoot?.querySelector('.button-native')).toBeTruthy();
    const native = getComputedStyle(element.shadowRoot!.querySelector('.button-native')!);
    expect(getComputedStyle(element.querySelector('.label')!).display !== 'none').toBe(label);
    expect([native.paddingLeft, native.paddingRight]).toEqual([`${padding}px`, `${padding}px`]);
    expect(getComputedStyle(element.querySelector('ion-icon')!).display).not.toBe('none');
  });

  it('crosses an archived order with two 4 px diagonals and no other', async () => {
    const { find, selectedOrderIndex, fixture } = await render(listOf([order('Completed', 'a'), order('Acknowledged', 'b')]));
    const cross = find<SVGSVGElement>('.cross')!;
    const area = find('.document')!.getBoundingClientRect();
    const box = cross.getBoundingClientRect();
    expect([box.width, box.height]).toEqual([area.width, area.height]);
    const lines = [...cross.querySelectorAll('line')];
    expect(lines.map((line) => getComputedStyle(line).strokeWidth)).toEqual(['4px', '4px']);
    expect(lines.map((line) => [line.x1.baseVal.value, line.y1.baseVal.value, line.x2.baseVal.value, line.y2.baseVal.value])).toEqual([
      [0, 0, area.width, area.height],
      [area.width, 0, 0, area.height],
    ]);
    expect(lines.map((line) => getComputedStyle(line).stroke)).toEqual(['rgb(0, 0, 0)', 'rgb(0, 0, 0)']);
    document.documentElement.classList.add('ion-palette-dark');
    try {
      expect(lines.map((line) => getComputedStyle(line).stroke)).toEqual(['rgb(255, 255, 255)', 'rgb(255, 255, 255)']);
    } finally {
      document.documentElement.classList.remove('ion-palette-dark');
    }
    selectedOrderIndex.set(1);
    await fixture.whenStable();
    expect(find('.cross')).toBeNull();
  });

  it.each([
    [640, 600, '6px 12px', '12px'],
    [639, 600, '4px 8px', '8px'],
    [640, 599, '4px 8px', '8px'],
  ])('at %i × %i px the heading is padded %s and the navigation %s above and below', async (width, height, heading, navigation) => {
    const { find } = await render(listOf([order('New', 'a')]), { width, height });
    const strip = getComputedStyle(find('tamorlink-ui-components-order-velb-order-navigation')!);
    expect([getComputedStyle(find('.heading')!).padding, strip.paddingTop, strip.paddingBottom]).toEqual([heading, navigation, navigation]);
  });

  it('an attendant sees no actions, a light frame and neutral buttons', async () => {
    const { view, find } = await render(listOf([order('New', 'a'), order('Acknowledged', 'b')], 'Attendant'));
    await expect.poll(() => navNumbers(view)).toEqual([1, 2]);
    expect(find('tamorlink-ui-components-digital-order-velb-order-view-actions')).toBeNull();
    expect(find('.order-frame')!.classList).toContain('frame-status--readonly');
    expect([...view.querySelectorAll('.order')].map((button) => button.className.includes('status--neutral'))).toEqual([true, true]);
  });
});
