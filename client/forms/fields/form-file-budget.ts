import { InjectionToken } from '@angular/core';

/** The bytes of the files the open form holds already, for the limit of a new choice. */
export interface FormFileBudget {
  heldFileBytes(): number;
}

export const FORM_FILE_BUDGET = new InjectionToken<FormFileBudget>('FORM_FILE_BUDGET');
