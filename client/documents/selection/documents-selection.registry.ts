import { type DestroyableInjector, EnvironmentInjector, Injectable, Injector, effect, inject, untracked } from '@angular/core';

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
  private readonly services = new Map<string, { readonly service: DocumentsSelectionService; readonly injector: DestroyableInjector }>();

  constructor() {
    const users = inject(UserStore);
    let previous = users.userProfile();
    effect(() => {
      const profile = users.userProfile();
      untracked(() => {
        if (!sameUserProfile(profile, previous)) this.dropAll();
        previous = profile;
      });
    });
  }

  getOrCreate(pageUid: string): DocumentsSelectionService {
    let held = this.services.get(pageUid);
    if (!held) {
      const injector = Injector.create({
        providers: [{ provide: PAGE_UUID, useValue: pageUid }, DocumentsSelectionService],
        parent: this.root,
      });
      held = { service: injector.get(DocumentsSelectionService), injector };
      this.services.set(pageUid, held);
    }
    return held.service;
  }

  /** Destroyed with their injectors: their subscriptions (the language) end with them. */
  private dropAll(): void {
    for (const { injector } of this.services.values()) injector.destroy();
    this.services.clear();
  }
}
