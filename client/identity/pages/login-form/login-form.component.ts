import { ChangeDetectionStrategy, ChangeDetectorRef, Component, DestroyRef, OnInit, inject, input, output } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { FormControl, FormGroup, ReactiveFormsModule, ValidatorFn, Validators } from '@angular/forms';
import { IonButton, IonInputPasswordToggle, IonNote } from '../../../core/ionic/ionic';
import { IonInput } from 'ionic-standalone-part/directives/input';
import { TranslocoPipe } from '@jsverse/transloco';

import { enterInTextField } from '../../../ui-components/enter-in-text-field';
import { isPlainHostName } from '../../server-host';
import { EMAIL_PATTERN, LoginField, LoginFormValues } from './login-field';

// Empty is the required check's to report.
const hostNameValidator: ValidatorFn = ({ value }) => (!value || isPlainHostName(String(value).trim()) ? null : { hostName: true });

function validatorsFor(field: LoginField): ValidatorFn[] {
  if (field.hostName) return [Validators.required, hostNameValidator];
  return field.type === 'email' ? [Validators.required, Validators.pattern(EMAIL_PATTERN)] : [Validators.required];
}

/** The fields of a login step and its submit button; what is placed inside stands between them. */
@Component({
  selector: 'client-pages-login-form',
  imports: [ReactiveFormsModule, IonButton, IonInput, IonInputPasswordToggle, IonNote, TranslocoPipe],
  templateUrl: './login-form.component.html',
  styleUrl: './login-form.component.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class LoginFormComponent implements OnInit {
  readonly loginFields = input.required<readonly LoginField[]>();
  readonly submitLabel = input('Anmelden');
  readonly formSubmitted = output<LoginFormValues>();

  form = new FormGroup<Record<string, FormControl<string>>>({});

  private readonly changes = inject(ChangeDetectorRef);
  private readonly destroyRef = inject(DestroyRef);

  ngOnInit(): void {
    const controls: Record<string, FormControl<string>> = {};
    for (const field of this.loginFields()) {
      controls[field.name] = new FormControl(field.initialValue ?? '', { nonNullable: true, validators: validatorsFor(field) });
    }
    this.form = new FormGroup(controls);
    // Validity and touched state live in the form, not in signals: look again whenever they change.
    this.form.events.pipe(takeUntilDestroyed(this.destroyRef)).subscribe(() => this.changes.markForCheck());
  }

  showError(name: string): boolean {
    const control = this.form.controls[name];
    return !!control && control.invalid && control.touched;
  }

  /** A typed address that is no bare host name is pointed out at once, not only after leaving the field. */
  showHostNameNote(name: string): boolean {
    const control = this.form.controls[name];
    return !!control?.hasError('hostName') && (control.dirty || control.touched);
  }

  protected sendOnEnter(event: Event): void {
    if (enterInTextField(event)) this.submit();
  }

  submit(): void {
    if (this.form.invalid) return;
    this.formSubmitted.emit(this.form.getRawValue());
  }
}
