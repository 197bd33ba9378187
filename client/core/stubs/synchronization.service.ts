// Stand-in: replaced when the synchronisation run lands. A start is logged and ends at once; a
// start while one is still marked as running is refused as the run refuses it.
import { Injectable, inject } from '@angular/core';

import { LoggerService } from '../logging/logger.service';

@Injectable({ providedIn: 'root' })
export class SynchronizationService {
  private readonly logger = inject(LoggerService);
  private running = false;

  async startSynchronization(_showErrors = true): Promise<void> {
    if (this.running) throw new Error('Synchronization is already running');
    this.running = true;
    try {
      this.logger.info('SynchronizationService', 'Synchronization started.');
    } finally {
      this.running = false;
    }
  }
}
