import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { page } from 'vitest/browser';

import { registerAppIcons } from '../../core/icons/app-icons';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { SignaturePopupService } from './signature-popup.service';

beforeEach(async () => {
  registerAppIcons();
  await page.viewport(1280, 800);
  TestBed.configureTestingModule({ providers: [provideIonicAngular({ mode: 'md', animated: false, useSetInputAPI: true }), provideTextsAsKeys()] });
});

afterEach(() => {
  document.documentElement.classList.remove('ion-palette-dark');
  document.querySelectorAll('ion-modal').forEach((modal) => modal.remove());
});

/** Opens the pop-up and waits until its canvas has its measured size. */
async function open() {
  const result = TestBed.inject(SignaturePopupService).openSignaturePopup({ popupTitle: 'Vorschrift 12', popupDescription: 'Gelesen?' });
  await expect.poll(() => document.querySelector<HTMLCanvasElement>('ion-modal.signature-popup canvas')?.width ?? 0).toBeGreaterThan(0);
  const modal = document.querySelector<HTMLElement>('ion-modal.signature-popup')!;
  const canvas = modal.querySelector<HTMLCanvasElement>('canvas')!;
  const press = (selector: string) => modal.querySelector<HTMLElement>(selector)!.click();
  return { result, modal, canvas, press };
}

function pointer(canvas: HTMLCanvasElement, type: string, x: number, y: number): void {
  const box = canvas.getBoundingClientRect();
  const init = { clientX: box.left + x, clientY: box.top + y, pointerId: 1, pointerType: 'mouse', isPrimary: true, bubbles: true, buttons: 1, button: 0 };
  canvas.dispatchEvent(new PointerEvent(type, init));
}

/** A zigzag stroke; the pad takes at most one point per 16 ms, so the moves are spaced. */
async function draw(canvas: HTMLCanvasElement): Promise<void> {
  pointer(canvas, 'pointerdown', 40, 40);
  for (let step = 1; step <= 20; step++) {
    await new Promise((resolve) => setTimeout(resolve, 20));
    pointer(canvas, 'pointermove', 40 + step * 12, 40 + (step % 4) * 8);
  }
  pointer(canvas, 'pointerup', 280, 50);
}

/** The opaque pixels of a PNG data URL as [r, g, b] and how many pixels are transparent. */
async function inkOf(dataUrl: string) {
  const image = new Image();
  image.src = dataUrl;
  await image.decode();
  const canvas = Object.assign(document.createElement('canvas'), { width: image.width, height: image.height });
  const context = canvas.getContext('2d')!;
  context.drawImage(image, 0, 0);
  const { data } = context.getImageData(0, 0, image.width, image.height);
  const ink: number[][] = [];
  let transparent = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i + 3] === 0) transparent++;
    else if (data[i + 3] > 200) ink.push([data[i], data[i + 1], data[i + 2]]);
  }
  return { ink, transparent };
}

describe('Signature pop-up', () => {
  it('is the window less 160 px wide, with a canvas of its content width and a third of it high', async () => {
    const { modal, canvas, press, result } = await open();
    const wrapper = modal.shadowRoot!.querySelector('.modal-wrapper')!.getBoundingClientRect();

    expect(Math.round(wrapper.width)).toBe(1280 - 160);
    expect(canvas.width).toBe(1280 - 160 - 128);
    expect(canvas.height).toBe(Math.floor(canvas.width / 3));
    expect(modal.querySelector('h2')?.textContent).toBe('Vorschrift 12');
    press('.signature-popup-cancel');
    await result;
  });

  it.each([
    ['Send without drawing gives null', false, '.signature-popup-send', null],
    ['Cancel after drawing gives nothing', true, '.signature-popup-cancel', undefined],
  ])('%s', async (_name, drawn, button, expected) => {
    const { canvas, press, result } = await open();
    if (drawn) await draw(canvas);
    press(button);
    expect(await result).toBe(expected);
  });

  it('is not closed by a click on the backdrop', async () => {
    const { modal, press, result } = await open();
    (modal.shadowRoot!.querySelector('ion-backdrop') as HTMLElement).click();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(document.querySelector('ion-modal.signature-popup')).not.toBeNull();
    press('.signature-popup-cancel');
    await result;
  });

  it.each([
    ['light', false],
    ['dark', true],
  ])('returns black ink on a transparent PNG in the %s palette', async (_palette, dark) => {
    if (dark) document.documentElement.classList.add('ion-palette-dark');
    const { canvas, press, result } = await open();
    expect(getComputedStyle(canvas).filter.includes('invert(1)')).toBe(dark);
    await draw(canvas);
    press('.signature-popup-send');
    const url = (await result) as string;

    expect(url.startsWith('data:image/png;base64,')).toBe(true);
    const { ink, transparent } = await inkOf(url);
    expect(ink.length).toBeGreaterThan(50);
    expect(ink.every(([r, g, b]) => r < 40 && g < 40 && b < 40)).toBe(true);
    expect(transparent).toBeGreaterThan(canvas.width * canvas.height * 0.9);
  });

  it('empties the drawing when the window is resized, so Send then gives null', async () => {
    const { canvas, press, result } = await open();
    await draw(canvas);
    const before = canvas.width;
    await page.viewport(1100, 800);
    await expect.poll(() => canvas.width).not.toBe(before);
    press('.signature-popup-send');
    expect(await result).toBeNull();
  });

  it('clears the drawing with its clear button', async () => {
    const { canvas, press, result } = await open();
    await draw(canvas);
    press('.signature-clear');
    press('.signature-popup-send');
    expect(await result).toBeNull();
  });
});
