import { computed, inject } from '@angular/core';
import { signalStore, withComputed, withMethods, withProps } from '@ngrx/signals';

import { ConfigurationStore } from '../core/configuration/configuration.store';
import { withCurrentUser } from '../core/store/current-user.feature';
import { withLogger } from '../core/store/logger.feature';
import { AlmanacStore } from '../documents/catalogue/almanac.store';
import { almanacIdentifierByPath, isWebsitePage, resolvePlaceholders } from './identity-helpers';
import { IdentityStore } from './identity.store';
import { buildFolderPages, buildPages } from './page-list';
import { type Page, PageType } from './predefined-pages';

export const IdentityPagesStore = signalStore(
  { providedIn: 'root' },
  withLogger('IdentityPagesStore'),
  withCurrentUser(),
  withProps(() => ({
    _identity: inject(IdentityStore),
    _almanacs: inject(AlmanacStore),
    _configuration: inject(ConfigurationStore),
  })),
  withComputed(({ _identity, _almanacs, _configuration, _currentUser }) => {
    const folderPages = computed(() => {
      const user = _currentUser();
      return user ? buildFolderPages(_identity.remoteFolderIdentityPages(), user, _almanacs) : [];
    });
    const ofType = (type: PageType) => computed<readonly Page[]>(() => folderPages().filter((page) => page.type === type));
    return {
      initialized: _identity.initialized,
      pages: computed<readonly Page[]>(() =>
        buildPages({
          user: _currentUser() ?? undefined,
          identity: _identity.remoteIdentity(),
          folderPages: folderPages(),
          importantDocumentsPath: _identity.importantDocumentsPath(),
          qxbDigitalOrderUrl: _configuration.qxbDigitalOrderUrl(),
          almanacs: _almanacs,
        }),
      ),
      pagesForMe: ofType(PageType.ReceiveForMe),
      pagesForGroup: ofType(PageType.ReceiveForGroup),
      pagesForEveryone: ofType(PageType.ReceiveForEveryone),
      pagesForWebsites: computed(() => (_identity.remoteIdentity()?.pages ?? []).filter(isWebsitePage)),
      // The stored path keeps its placeholders; the almanac lies at the user's resolved one.
      dailyLaAlmanacIdentifier: computed(() => {
        const user = _currentUser();
        return user ? almanacIdentifierByPath(_almanacs, resolvePlaceholders(_identity.dailyLaAlmanacPath(), user)) : undefined;
      }),
    };
  }),
  withMethods(({ pages, pagesForEveryone, pagesForGroup, pagesForMe }) => ({
    /** The folder pages of "everyone", "group" or "me"; none for any other page uid. */
    folderPagesOf(pageUid: string): readonly Page[] {
      if (pageUid === 'everyone') return pagesForEveryone();
      if (pageUid === 'group') return pagesForGroup();
      return pageUid === 'me' ? pagesForMe() : [];
    },
    getPageByUid(uid: string): Page | undefined {
      return pages().find((page) => page.pageUid === uid);
    },
    getPageByAlmanacIdentifier(identifier: string): Page | undefined {
      return pages().find((page) => page.config.almanacIdentifier === identifier);
    },
  })),
);
