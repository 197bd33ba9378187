import { DatePipe } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, effect, forwardRef, inject, input, signal, untracked } from '@angular/core';
import { type ControlValueAccessor, NG_VALUE_ACCESSOR } from '@angular/forms';
import { IonSelectOption } from '../../core/ionic/ionic';
import { IonSelect } from 'ionic-standalone-part/directives/select';
import { TranslocoPipe } from '@jsverse/transloco';

import { DateService } from '../../core/clock/date.service';
import { dateOptions } from './drive-config-values';

/** Yesterday, today or tomorrow; back on today whenever it becomes enabled or the day changes while enabled. */
@Component({
  selector: 'tamorlink-ui-components-drive-config-date-selection',
  imports: [DatePipe, IonSelect, IonSelectOption, TranslocoPipe],
  providers: [{ provide: NG_VALUE_ACCESSOR, useExisting: forwardRef(() => DriveConfigDateSelectionComponent), multi: true }],
  template: `
    <ion-select
      class="drive-config-date"
      interface="popover"
      labelPlacement="floating"
      [label]="labelKey() | transloco"
      [value]="value()"
      [disabled]="isDisabled()"
      (ionChange)="choose($any($event).detail.value)"
    >
      @for (option of options(); track option.value) {
        <ion-select-option [value]="option.value">{{ option.labelKey | transloco }} ({{ option.date | date: 'mediumDate' : undefined : 'en-US' }})</ion-select-option>
      }
    </ion-select>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DriveConfigDateSelectionComponent implements ControlValueAccessor {
  readonly labelKey = input('components.dateSelection.label');
  readonly disabled = input(false);

  private readonly dates = inject(DateService);
  protected readonly value = signal<string | null>(null);
  private readonly formDisabled = signal(false);
  protected readonly isDisabled = computed(() => this.disabled() || this.formDisabled());
  protected readonly options = computed(() => dateOptions(this.dates.localToday()));
  private onChange: (value: string | null) => void = () => undefined;
  private onTouched: () => void = () => undefined;

  constructor() {
    effect(() => {
      const today = this.options()[1].value;
      if (this.isDisabled()) return;
      untracked(() => this.choose(today));
    });
  }

  protected choose(value: string | null): void {
    if (value === this.value()) return;
    this.value.set(value);
    this.onChange(value);
    this.onTouched();
  }

  writeValue(value: string | null): void {
    this.value.set(value);
  }
  registerOnChange(fn: (value: string | null) => void): void {
    this.onChange = fn;
  }
  registerOnTouched(fn: () => void): void {
    this.onTouched = fn;
  }
  setDisabledState(disabled: boolean): void {
    this.formDisabled.set(disabled);
  }
}
