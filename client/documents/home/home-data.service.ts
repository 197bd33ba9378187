import { DestroyRef, Injectable, computed, effect, inject, signal, untracked } from '@angular/core';

import { LoggerService } from '../../core/logging/logger.service';
import { UserStore } from '../../core/user/user.store';
import { IdentityStore } from '../../identity/identity.store';
import { AlmanacStore } from '../catalogue/almanac.store';
import type { FileEntry } from '../catalogue/file-entry';
import { FileStorageService } from '../files/file-storage.service';
import { imageSource, imageType, newsFilename, newsMarkup } from './home-content';

const CONTEXT = 'HomeDataService';
export const CUSTOMER_DATA_ALMANAC = 'customer-data';

/**
 * The home page's news and logo, read from the customer's almanac. Each stays on screen while
 * its successor is read; a read that a newer one overtook is dropped.
 */
@Injectable()
export class HomeDataService {
  private readonly almanacs = inject(AlmanacStore);
  private readonly identity = inject(IdentityStore);
  private readonly users = inject(UserStore);
  private readonly files = inject(FileStorageService);
  private readonly logger = inject(LoggerService);

  private readonly news = signal<string | undefined>(undefined);
  private readonly logo = signal<string | undefined>(undefined);
  private objectUrl: string | undefined;

  /** Sanitised markup of the news, or undefined. */
  readonly newsHTMLFileData = this.news.asReadonly();
  readonly logoUrl = this.logo.asReadonly();

  private readonly newsEntry = computed(() =>
    this.getFileEntryFromCustomerDataAlmanac(newsFilename(this.identity.options().newsFilename, this.users.currentUser()?.syncGroupName)),
  );
  private readonly logoEntry = computed(() => {
    const name = this.identity.options().logoFilename;
    return name ? this.getFileEntryFromCustomerDataAlmanac(name) : undefined;
  });

  constructor() {
    let newsRead = 0;
    effect(() => {
      const entry = this.newsEntry();
      const read = ++newsRead;
      untracked(() => {
        void this.readNews(entry).then((markup) => {
          if (read === newsRead && markup) this.news.set(markup);
        });
      });
    });
    let logoRead = 0;
    effect(() => {
      const entry = this.logoEntry();
      const read = ++logoRead;
      untracked(() => {
        void this.readLogo(entry).then((logo) => {
          if (read === logoRead) this.showLogo(logo);
          else if (logo?.objectUrl) URL.revokeObjectURL(logo.url);
        });
      });
    });
    inject(DestroyRef).onDestroy(() => this.showLogo(undefined));
  }

  getFileEntryFromCustomerDataAlmanac(name: string): FileEntry | undefined {
    return this.almanacs.getAlmanacByIdentifier(CUSTOMER_DATA_ALMANAC)?.files.find((entry) => entry.name === name);
  }

  private async readNews(entry: FileEntry | undefined): Promise<string | undefined> {
    if (!entry?.checksum) return undefined;
    try {
      return newsMarkup(await this.files.readFile(`data/${entry.checksum}`, 'utf8'));
    } catch (error) {
      this.logger.error(CONTEXT, 'Error on read file', error);
      return undefined;
    }
  }

  private async readLogo(entry: FileEntry | undefined): Promise<{ url: string; objectUrl: boolean } | undefined> {
    if (!entry?.checksum) return undefined;
    try {
      const bytes = await this.files.readFile(`data/${entry.checksum}`);
      const source = imageSource(await bytes.text(), entry.fileType);
      if (source) return { url: source, objectUrl: false };
      return { url: URL.createObjectURL(new Blob([bytes], { type: imageType(entry.fileType) })), objectUrl: true };
    } catch (error) {
      this.logger.error(CONTEXT, 'Error on read file', error);
      return undefined;
    }
  }

  /** Shows the logo and revokes the object URL it replaces. */
  private showLogo(logo: { url: string; objectUrl: boolean } | undefined): void {
    if (this.objectUrl) URL.revokeObjectURL(this.objectUrl);
    this.objectUrl = logo?.objectUrl ? logo.url : undefined;
    this.logo.set(logo?.url);
  }
}
