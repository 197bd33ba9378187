import { EnvironmentInjector, Injectable, Injector, effect, inject, untracked } from '@angular/core';

import { sameUserProfile } from '../../core/user/user-profile';
import { UserStore } from '../../core/user/user.store';
import { DocumentsSelectionService, PAGE_UUID } from './documents-selection.service';

/**
 * One `DocumentsSelectionService` per page uid, so each page keeps its folders and filter while
 * the user visits others. Another profile (sign-out and login do not reload) starts them afresh.
 */
@Injectable({ providedIn: 'root' })
export class DocumentsSelectionServiceRegistry {
  private readonly root = inject(EnvironmentInjector);
  private readonly services = new Map<string, DocumentsSelectionService>();

  constructor() {
    const users = inject(UserStore);
    let previous = users.userProfile();
    effect(() => {
      const profile = users.userProfile();
      untracked(() => {
        if (!sameUserProfile(profile, previous)) this.services.clear();
        previous = profile;
      });
    });
  }

  getOrCreate(pageUid: string): DocumentsSelectionService {
    let service = this.services.get(pageUid);
    if (!service) {
      const injector = Injector.create({
        providers: [{ provide: PAGE_UUID, useValue: pageUid }, DocumentsSelectionService],
        parent: this.root,
      });
      service = injector.get(DocumentsSelectionService);
      this.services.set(pageUid, service);
    }
    return service;
  }
}
