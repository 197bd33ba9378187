import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';
import { IonButton, IonSpinner } from '../../core/ionic/ionic';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';

import { ToastService } from '../../core/dialogs/toast.service';
import { KnowledgeExportService } from './knowledge-export.service';

@Component({
  selector: 'client-pages-railway-knowledge-export-to-userfilebox-button',
  imports: [IonButton, IonSpinner, TranslocoPipe],
  template: `
    <ion-button class="export-button" [disabled]="running()" (click)="export()">
      @if (running()) {
        <ion-spinner class="export-spinner" />
      }
      {{ 'railwayKnowledge.exportToUserFileBox' | transloco }}
    </ion-button>
  `,
  styles: `
    .export-button {
      white-space: nowrap;
    }
    .export-spinner {
      width: 20px;
      height: 20px;
      margin-right: 16px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ExportToUserFileBoxButtonComponent {
  private readonly exports = inject(KnowledgeExportService);
  private readonly toasts = inject(ToastService);
  private readonly texts = inject(TranslocoService);
  readonly running = signal(false);

  async export(): Promise<void> {
    if (this.running()) return;
    this.running.set(true);
    try {
      await this.exports.exportToUserFileBox();
      void this.toasts.showSuccessMessage(this.texts.translate('railwayKnowledge.exportSuccessfully'));
    } catch (error) {
      void this.toasts.showErrorMessage(this.texts.translate('railwayKnowledge.exportFailed'), error instanceof Error ? error.message : String(error));
    } finally {
      this.running.set(false);
    }
  }
}
