import { Injectable, signal } from '@angular/core';

/**
 * While held, the interface language does not follow a change of user: the login keeps the
 * language it is shown in until the frame has left it.
 */
@Injectable({ providedIn: 'root' })
export class LanguageHold {
  readonly held = signal(false);
}
