// Stand-in: replaced when the device and window services land. It must not listen for the
// window's close requests yet: without a listener the host closes the window at once.
import { Injectable } from '@angular/core';

@Injectable({ providedIn: 'root' })
export class CloseAppService {}
