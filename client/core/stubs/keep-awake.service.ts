// Stand-in: replaced when the device and window services land.
import { Injectable } from '@angular/core';

@Injectable({ providedIn: 'root' })
export class KeepAwakeService {}
