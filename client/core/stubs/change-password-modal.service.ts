// Stand-in: replaced when identity, session and support land.
import { Injectable } from '@angular/core';

@Injectable({ providedIn: 'root' })
export class ChangePasswordModalService {}
