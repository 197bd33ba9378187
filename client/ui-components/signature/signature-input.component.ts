import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterNextRender,
  effect,
  inject,
  input,
  viewChild,
} from '@angular/core';
import { IonIcon } from '../../core/ionic/ionic';
import SignaturePad from 'signature_pad';

export const NO_CANVAS = 'No Canvas Element has been found to draw the Signature Pad on!';

/** A drawing surface for a handwritten signature: black ink on a transparent picture. */
@Component({
  selector: 'tamorlink-ui-components-signature-input',
  imports: [IonIcon],
  template: `
    <div class="signature-surface">
      <canvas #canvas class="signature-canvas"></canvas>
      <span class="signature-guide-x" aria-hidden="true">X</span>
      <span class="signature-guide-line" aria-hidden="true"></span>
      <ion-icon class="signature-clear" name="close-circle-outline" role="button" (click)="eraseSignature()" />
    </div>
  `,
  styles: `
    :host {
      display: block;
    }
    .signature-surface {
      position: relative;
      display: inline-block;
      background: var(--ion-color-light);
    }
    .signature-canvas {
      display: block;
      touch-action: none;
    }
    :host-context(.ion-palette-dark) .signature-canvas {
      filter: invert(1) hue-rotate(-180deg);
    }
    .signature-guide-x {
      position: absolute;
      left: 24px;
      bottom: 8px;
      font-size: 16px;
      font-weight: bold;
      line-height: 1;
      color: var(--ion-color-primary);
      pointer-events: none;
    }
    .signature-guide-line {
      position: absolute;
      left: 42px;
      right: 24px;
      bottom: 12px;
      height: 2px;
      background: var(--ion-color-primary);
      pointer-events: none;
    }
    .signature-clear {
      position: absolute;
      right: 20px;
      bottom: 10px;
      font-size: 24px;
      color: var(--ion-color-primary);
      cursor: pointer;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SignatureInputComponent {
  /** Canvas width in pixels; the height is a third of it. */
  readonly width = input.required<number>();

  private readonly canvas = viewChild<ElementRef<HTMLCanvasElement>>('canvas');
  private pad: SignaturePad | undefined;

  constructor() {
    effect(() => {
      const width = Math.max(0, Math.floor(this.width()));
      const canvas = this.canvas()?.nativeElement;
      if (!canvas) return;
      canvas.width = width;
      canvas.height = Math.floor(width / 3);
      // Resizing empties the picture but not the pad's record of strokes; without this a blank
      // canvas would still count as signed.
      this.pad?.clear();
    });
    afterNextRender(() => {
      const canvas = this.canvas()?.nativeElement;
      if (!canvas) throw new Error(NO_CANVAS);
      this.pad = new SignaturePad(canvas, { minWidth: 2, maxWidth: 5, penColor: 'black', backgroundColor: 'rgba(0,0,0,0)' });
    });
    inject(DestroyRef).onDestroy(() => this.pad?.off());
  }

  /** The drawing as a PNG data URL; null while nothing is drawn or the surface is not set up. */
  getSignatureAsDataURL(): string | null {
    if (!this.pad || this.pad.isEmpty()) return null;
    return this.pad.toDataURL('image/png');
  }

  eraseSignature(): void {
    this.pad?.clear();
  }
}
