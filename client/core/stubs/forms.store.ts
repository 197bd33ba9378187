// Stand-in: replaced when the forms subsystem lands. No form exists, so synchronising them has nothing to do.
import { signalStore, withMethods, withState } from '@ngrx/signals';

import type { DiagnosticRecord } from '../diagnostics/diagnostic-record';

export const FormsStore = signalStore(
  { providedIn: 'root' },
  withState({}),
  withMethods(() => ({
    async syncForms(_context: DiagnosticRecord): Promise<void> {},
  })),
);
