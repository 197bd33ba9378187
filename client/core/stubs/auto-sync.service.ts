// Stand-in: replaced when synchronisation lands.
import { Injectable } from '@angular/core';

@Injectable({ providedIn: 'root' })
export class AutoSyncService {}
