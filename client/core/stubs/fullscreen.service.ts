// Stand-in: replaced when the device and window services land. The window keeps the host's
// full-screen state.
import { Injectable } from '@angular/core';

@Injectable({ providedIn: 'root' })
export class FullscreenService {}
