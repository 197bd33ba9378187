import { Injectable, computed, inject } from '@angular/core';

import { IdentityStore } from './identity.store';

@Injectable({ providedIn: 'root' })
export class FeaturesService {
  private readonly identity = inject(IdentityStore);

  readonly hasDossiers = computed(() => this.identity.options().enableWorkFolders === true);
}
