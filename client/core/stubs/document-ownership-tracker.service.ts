// Stand-in: replaced by the documents subsystem's ownership tracker. No ownership database exists yet, so clearing has nothing to do.
import { Injectable } from '@angular/core';

@Injectable({ providedIn: 'root' })
export class DocumentOwnershipTrackerService {
  async clearDocumentOwnership(): Promise<void> {}
}
