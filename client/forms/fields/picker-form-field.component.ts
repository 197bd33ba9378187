import { ChangeDetectionStrategy, Component, input, output, signal } from '@angular/core';
import { IonButton, IonButtons, IonIcon, IonModal } from '../../core/ionic/ionic';
import { IonInput } from 'ionic-standalone-part/directives/input';
import { IonDatetime } from 'ionic-standalone-part/directives/datetime';
import { TranslocoPipe } from '@jsverse/transloco';

import { FieldLabelComponent } from './field-label.component';

/** A read-only input that opens a date or time picker in a modal; the date and time fields wrap it. */
@Component({
  selector: 'client-pages-forms-picker-form-field',
  imports: [IonInput, IonIcon, IonModal, IonDatetime, IonButtons, IonButton, FieldLabelComponent, TranslocoPipe],
  template: `
    <ion-input
      class="form-input picker-input"
      fill="solid"
      labelPlacement="floating"
      [readonly]="true"
      [value]="shown()"
      [placeholder]="placeholder()"
      [disabled]="disabled()"
      [class.ng-invalid]="invalid()"
      [class.ng-touched]="touched()"
      [class.ion-invalid]="invalid()"
      [class.ion-touched]="touched()"
      (click)="open()"
      (ionBlur)="leave.emit()"
      (touchend)="leave.emit()"
    >
      <client-pages-forms-field-label slot="label" [label]="label()" [required]="required()" />
      <ion-icon slot="end" [name]="icon()" aria-hidden="true" />
    </ion-input>
    <ion-modal class="picker-modal" [isOpen]="picking()" [backdropDismiss]="false" [keepContentsMounted]="true" (didDismiss)="picking.set(false)">
      <ng-template>
        <ion-datetime
          #picker
          [presentation]="presentation()"
          [firstDayOfWeek]="1"
          hourCycle="h23"
          [value]="start()"
          [formatOptions]="presentation() === 'date' ? { date: { dateStyle: 'medium' } } : { time: { hour: '2-digit', minute: '2-digit' } }"
        >
          <ion-buttons slot="buttons">
            <ion-button class="picker-cancel" (click)="picking.set(false)">{{ 'genericButtons.cancel' | transloco }}</ion-button>
            <ion-button class="picker-ok" (click)="confirm(picker.value)">{{ 'genericButtons.ok' | transloco }}</ion-button>
          </ion-buttons>
        </ion-datetime>
      </ng-template>
    </ion-modal>
  `,
  styleUrl: './form-fields.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class PickerFormFieldComponent {
  readonly presentation = input.required<'date' | 'time'>();
  readonly icon = input.required<string>();
  readonly shown = input('');
  readonly label = input('');
  readonly placeholder = input('');
  readonly required = input(false);
  readonly disabled = input(false);
  readonly editable = input(true);
  readonly invalid = input(false);
  readonly touched = input(false);
  /** The picker's start value, asked for at each opening. */
  readonly startAt = input.required<() => string>();
  readonly picked = output<unknown>();
  readonly leave = output<void>();

  protected readonly picking = signal(false);
  protected readonly start = signal('');

  protected open(): void {
    if (!this.editable()) return;
    this.start.set(this.startAt()());
    this.picking.set(true);
  }

  protected confirm(value: unknown): void {
    this.picked.emit(Array.isArray(value) ? value[0] : value);
    this.picking.set(false);
  }
}
