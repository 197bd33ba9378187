import { DatePipe } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, inject, input, signal } from '@angular/core';
import { IonButton, IonCol, IonContent, IonGrid, IonIcon, IonRow, ModalController } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import type { FormFillSelectionItem, FormId } from '../forms.model';
import { FormsStore } from '../store/forms.store';

/** Offers every draft of the open form whose version is on the device; closes with the picked one. */
@Component({
  selector: 'client-pages-forms-fill-form-dialog',
  imports: [DatePipe, IonContent, IonButton, IonIcon, IonGrid, IonRow, IonCol, TranslocoPipe],
  template: `
    <ion-content class="ion-padding">
      <div class="fill-header">
        <h1 class="fill-title">{{ 'formsPage.fillForm' | transloco }}</h1>
        <ion-button class="fill-close" fill="clear" [attr.aria-label]="'genericButtons.close' | transloco" (click)="close()">
          <ion-icon slot="icon-only" name="close" aria-hidden="true" />
        </ion-button>
      </div>
      <p class="fill-description">{{ 'formsPage.fillFormDialog.description' | transloco }}</p>
      @if (group(); as group) {
        <div class="fill-group-title"><ion-icon name="document-outline" aria-hidden="true" /> {{ group.name }}</div>
        <ion-grid class="fill-table">
          <ion-row class="fill-head">
            <ion-col size="6">
              <button type="button" class="fill-toggle" [attr.aria-expanded]="expanded()" (click)="expanded.set(!expanded())">
                {{ 'formsPage.fillFormDialog.savedAt' | transloco }}
                <ion-icon [name]="expanded() ? 'chevron-up-outline' : 'chevron-down-outline'" aria-hidden="true" />
              </button>
            </ion-col>
            <ion-col size="2">{{ 'formsPage.fillFormDialog.revision' | transloco }}</ion-col>
            <ion-col size="4">{{ 'formsPage.fillFormDialog.status' | transloco }}</ion-col>
          </ion-row>
          @if (expanded()) {
            @for (item of group.items; track item.draftUid) {
              <ion-row class="fill-row" [attr.data-draft]="item.draftUid" (click)="pick(item)">
                <ion-col size="6">{{ item.savedAt | date: 'dd.MM.yyyy HH:mm:ss' }}</ion-col>
                <ion-col size="2">{{ item.formVersion }}</ion-col>
                <ion-col size="4">{{ 'formsPage.formsList.' + item.formState | transloco }}</ion-col>
              </ion-row>
            }
          }
        </ion-grid>
      }
    </ion-content>
  `,
  styles: `
    .fill-header {
      display: flex;
      align-items: center;
      justify-content: space-between;
    }
    .fill-title {
      font-size: 36px;
      font-weight: bold;
      margin: 0;
    }
    .fill-group-title {
      display: flex;
      align-items: center;
      gap: 8px;
      font-weight: bold;
      margin: 16px 0 8px;
    }
    .fill-head {
      font-size: 12px;
      text-transform: uppercase;
      color: var(--ion-color-primary);
    }
    .fill-toggle {
      background: none;
      border: 0;
      padding: 0;
      color: inherit;
      font: inherit;
      text-transform: inherit;
      display: inline-flex;
      align-items: center;
      gap: 4px;
      cursor: pointer;
    }
    .fill-row {
      min-height: 56px;
      align-items: center;
      cursor: pointer;
      border-top: 1px solid var(--ion-color-light-shade);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FillFormDialogComponent {
  readonly selectedFormId = input.required<FormId>();
  protected readonly expanded = signal(true);

  private readonly store = inject(FormsStore);
  private readonly modals = inject(ModalController);
  protected readonly group = computed(() => this.store.formFillSelectionDataGroupsMap().get(this.selectedFormId()));

  protected close(): void {
    void this.modals.dismiss(undefined, 'cancel', 'fill-form-modal');
  }

  protected pick(item: FormFillSelectionItem): void {
    void this.modals.dismiss(item, 'confirm', 'fill-form-modal');
  }
}
