import { ChangeDetectionStrategy, Component, effect, inject, input, signal } from '@angular/core';
import { IonButton, IonIcon } from '../../core/ionic/ionic';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';

import { ToastService } from '../../core/dialogs/toast.service';
import { LoggerService } from '../../core/logging/logger.service';
import { type HeldFile, choiceFits, readChosenFiles } from '../form-values';
import { FORM_FILE_BUDGET } from './form-file-budget';
import { FieldLabelComponent } from './field-label.component';
import { FormFieldBase } from './form-field-base';
import { imageThumbnail } from './file-thumbnail';

/** Attached files as data URLs with their names; null when none is held. */
@Component({
  selector: 'client-pages-forms-file-upload-form-field',
  imports: [IonButton, IonIcon, FieldLabelComponent, TranslocoPipe],
  template: `
    <div class="file-label"><client-pages-forms-field-label [label]="label()" [required]="required()" /></div>
    @if (editable()) {
      <ion-button class="file-upload-button" fill="outline" size="small" [disabled]="!multiple() && (value()?.length ?? 0) > 0" (click)="chooser.click()">
        <ion-icon slot="start" name="cloud-upload-outline" aria-hidden="true" />
        {{ 'formsPage.uploadFile' | transloco }}
      </ion-button>
    }
    <input #chooser class="file-chooser" type="file" hidden [multiple]="multiple()" (change)="choose($event)" />
    <ul class="file-list" [class.ng-invalid]="invalid()" [class.ng-touched]="touched()">
      @for (file of value() ?? []; track $index) {
        <li class="file-entry">
          @if (thumbnails()[file.data]; as thumbnail) {
            <img class="file-preview" [src]="thumbnail" alt="" />
          } @else {
            <ion-icon class="file-preview" name="attach-outline" aria-hidden="true" />
          }
          <span class="file-name">{{ file.name }}</span>
          @if (editable()) {
            <ion-button class="file-remove" fill="clear" size="small" (click)="remove($index)">
              <ion-icon slot="icon-only" name="trash-outline" aria-hidden="true" />
            </ion-button>
          }
        </li>
      }
    </ul>
  `,
  styles: `
    :host {
      display: block;
      padding: 8px 0;
    }
    .file-label {
      font-size: 12px;
      margin-bottom: 4px;
    }
    .file-list {
      list-style: none;
      margin: 4px 0 0;
      padding: 0;
    }
    .file-entry {
      display: flex;
      align-items: center;
      gap: 8px;
      min-width: 0;
    }
    .file-preview {
      width: 32px;
      height: 32px;
      flex: 0 0 32px;
      object-fit: contain;
    }
    .file-name {
      flex: 1 1 auto;
      min-width: 0;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FileUploadFormFieldComponent extends FormFieldBase<HeldFile[]> {
  readonly multiple = input(false);

  private readonly budget = inject(FORM_FILE_BUDGET, { optional: true });
  private readonly toasts = inject(ToastService);
  private readonly texts = inject(TranslocoService);
  private readonly logger = inject(LoggerService);
  protected readonly thumbnails = signal<Record<string, string>>({});

  constructor() {
    super();
    effect(() => {
      for (const file of this.value() ?? []) {
        if (file.data in this.thumbnails()) continue;
        void imageThumbnail(file.data).then((thumbnail) => {
          if (thumbnail) this.thumbnails.update((shown) => ({ ...shown, [file.data]: thumbnail }));
        });
      }
    });
  }

  protected async choose(event: Event): Promise<void> {
    const input = event.target as HTMLInputElement;
    const files = [...(input.files ?? [])];
    // Reset, so the same file can be chosen again.
    input.value = '';
    if (files.length === 0) return;
    this.setTouched();
    if (!choiceFits(files.map((file) => file.size), this.budget?.heldFileBytes() ?? 0)) {
      await this.toasts.showErrorMessage(this.texts.translate('formsPage.fileTooLargeTitle'), this.texts.translate('formsPage.fileTooLargeMessage'));
      return;
    }
    try {
      const read = await readChosenFiles(files);
      this.value.set([...(this.value() ?? []), ...read]);
    } catch (error) {
      this.logger.warn('FileUploadFormFieldComponent', 'Could not read the chosen files', error);
    }
  }

  protected remove(index: number): void {
    this.setTouched();
    const rest = (this.value() ?? []).filter((_file, at) => at !== index);
    this.value.set(rest.length > 0 ? rest : null);
  }
}
