import { Injectable, inject } from '@angular/core';
import { ToastController } from '../ionic/ionic';

/** Short messages at the top of the window. Texts arrive translated by the caller. */
@Injectable({ providedIn: 'root' })
export class ToastService {
  private readonly toasts = inject(ToastController);

  showSuccessMessage(header: string, message?: string, duration = 1500): Promise<void> {
    return this.show(header, message, 'success', duration);
  }

  showErrorMessage(header: string, message?: string): Promise<void> {
    return this.show(header, message, 'danger', 2500);
  }

  // A toast is a courtesy: failing to show one must not fail the caller's work.
  private async show(header: string, message: string | undefined, color: string, duration: number): Promise<void> {
    try {
      const toast = await this.toasts.create({ header, message, color, duration, position: 'top', mode: 'md' });
      await toast.present();
    } catch {
      // nothing to do
    }
  }
}
