import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DarkModeService } from '../../../core/window/dark-mode.service';
import { DriveStore } from '../../drive.store';
import { DigitalOrderVelbStore } from '../digital-order-velb.store';
import type { DigitalOrder } from '../order-list';
import { DigitalOrderVelbOrderViewIframeComponent } from './digital-order-velb-order-view-iframe.component';
import { orderDocument } from './order-view-state';

const CSS = 'h1 { color: #c00; } .note::after { content: "<b>"; }';
const order = (id: string, contentHtml: string): DigitalOrder => ({ id, contentHtml, status: 'New', isRevoked: false });

function frameOf(given: DigitalOrder) {
  TestBed.configureTestingModule({
    providers: [
      { provide: DigitalOrderVelbStore, useValue: { cssStyle: signal(CSS) } },
      { provide: DriveStore, useValue: { splitAreaDragging: signal(false) } },
      { provide: DarkModeService, useValue: { darkModeActive: signal(false) } },
    ],
  });
  const fixture = TestBed.createComponent(DigitalOrderVelbOrderViewIframeComponent);
  fixture.componentRef.setInput('order', given);
  fixture.detectChanges();
  const frame = () => fixture.nativeElement.querySelector('iframe') as HTMLIFrameElement;
  return { fixture, frame };
}

describe('the order frame', () => {
  // The frame follows its own size; no layout here.
  beforeEach(() => vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} }));
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    { content: 'style sheet, head and attributes', html: '<h1 class="note" style="margin:0" data-x="1">Befehl 1</h1><table><tr><td>km 12,4</td></tr></table>' },
    { content: 'markup the sandbox keeps inert', html: '<script>parent.x = 1</script><img src="x" onerror="parent.x = 2"><form><button>Senden</button></form><a href="javascript:void 0">a</a>' },
  ])('shows the document exactly as given, sandboxed with same origin only ($content)', ({ html }) => {
    const { frame } = frameOf(order('o-1', html));

    expect([frame().getAttribute('srcdoc'), frame().getAttribute('sandbox'), frame().title]).toEqual([orderDocument(CSS, html), 'allow-same-origin', 'Digital order o-1']);
  });

  it('takes a new frame for another order', () => {
    const { fixture, frame } = frameOf(order('o-1', '<p>eins</p>'));
    const first = frame();

    fixture.componentRef.setInput('order', order('o-2', '<p>zwei</p>'));
    fixture.detectChanges();

    expect([frame() === first, frame().getAttribute('srcdoc')]).toEqual([false, orderDocument(CSS, '<p>zwei</p>')]);
  });

  it('keeps the loaded document when the same order comes again with a new list version', () => {
    const { fixture, frame } = frameOf(order('o-1', '<p>eins</p>'));
    const element = frame();
    const reflected = Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype, 'srcdoc')!;
    let loads = 0;
    Object.defineProperty(element, 'srcdoc', {
      configurable: true,
      get: () => reflected.get!.call(element),
      set: (value: string) => {
        loads += 1;
        reflected.set!.call(element, value);
      },
    });

    fixture.componentRef.setInput('order', { ...order('o-1', '<p>eins</p>'), status: 'Acknowledged' });
    fixture.detectChanges();

    expect([frame() === element, loads]).toEqual([true, 0]);
  });
});
