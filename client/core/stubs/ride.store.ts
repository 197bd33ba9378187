// Stand-in: replaced when geolocation and ride tracking land. No ride is recorded, so none is uploaded.
import { signalStore, withMethods, withState } from '@ngrx/signals';

import type { DiagnosticError } from '../diagnostics/diagnostic-error';
import type { DiagnosticRecord } from '../diagnostics/diagnostic-record';

export const RideStore = signalStore(
  { providedIn: 'root' },
  withState({}),
  withMethods(() => ({
    /** The per-ride failures of the upload. */
    async syncRides(_context: DiagnosticRecord): Promise<readonly DiagnosticError[]> {
      return [];
    },
  })),
);
