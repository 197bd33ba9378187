/** Form definitions as the sync server publishes them, and the drafts a crew member fills in. */

/** A form's identifier, as the server sends it. */
export type FormId = string | number;

export type FormFieldType =
  | 'textfield'
  | 'numberfield'
  | 'textarea'
  | 'displayfield'
  | 'fieldcontainer'
  | 'combobox'
  | 'datefield'
  | 'timefield'
  | 'checkbox'
  | 'fileupload'
  | 'signaturepad';

export interface SyncFormFieldOption {
  readonly name: string;
  readonly value: unknown;
}

export interface SyncFormField {
  readonly identifier: string;
  /** "<group identifier>_<field identifier>": the key of the field's value in a value record. */
  readonly uniqueIdentifier: string;
  /** One of `FormFieldType`, or whatever else the server sent. */
  readonly type: string;
  readonly label?: string;
  readonly placeHolder?: string;
  readonly defaultValue?: unknown;
  readonly required?: boolean;
  readonly options?: readonly SyncFormFieldOption[];
  readonly multiple?: boolean;
  readonly columnWidth?: number;
  readonly [other: string]: unknown;
}

export interface SyncFormGroup {
  readonly name: string;
  readonly identifier: string;
  readonly fields: readonly SyncFormField[];
}

export interface SyncFormLayout {
  readonly groups: readonly SyncFormGroup[];
}

export interface SyncForm {
  readonly id: FormId;
  readonly version: number | string;
  readonly name: string;
  readonly customer?: string;
  /** "published" or "deleted" as the client writes it; otherwise what the server sent. */
  readonly state?: string;
  /** When the client found the definition withdrawn. */
  readonly deletedAt?: Date;
  readonly formData: SyncFormLayout;
  readonly [other: string]: unknown;
}

export type DraftState = 'draft' | 'readyToSync' | 'uploading' | 'uploadUncertain' | 'synchronized';

/** A field's `uniqueIdentifier` to its value. */
export type FormValue = Record<string, unknown>;

export interface DraftForm {
  readonly uid: string;
  readonly state: DraftState;
  readonly formData: FormValue;
  readonly formId: FormId;
  readonly formVersion: number | string;
  readonly name: string;
  readonly createdAt: Date;
  readonly synchronizedAt?: Date;
  readonly errorMessage?: string;
}

/** A draft the page fills a form from: never stored. */
export interface OpenDraft extends Omit<DraftForm, 'state'> {
  readonly state: DraftState | 'empty';
}

export interface FormFillSelectionItem {
  readonly draftUid: string;
  readonly savedAt: Date;
  readonly formVersion: number | string;
  readonly formState: DraftState;
}

export interface FormFillSelectionDataGroup {
  readonly formId: FormId;
  readonly name: string;
  readonly items: readonly FormFillSelectionItem[];
}

export type FormUploadStatus = 'synchronized' | 'failed' | 'uncertain';

/** "<id>_<version>": a definition's key. */
export function formKey(id: FormId, version: number | string): string {
  return `${id}_${version}`;
}

/** Drafts whose form is on screen but no longer editable. */
export const LOCKED_DRAFT_STATES: readonly string[] = ['synchronized', 'readyToSync', 'uploading', 'uploadUncertain'];
