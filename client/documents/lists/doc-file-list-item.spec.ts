import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';

import { DocFileListItemComponent } from './doc-file-list-item.component';
import type { FileListEntry } from './file-list-entry';
import { fileListItemProviders } from './file-list-item.testing';

const site = (websiteUrl: string) => ({ uuid: 'w1', parentUuid: 'p', name: 'Intranet', websiteUrl }) as FileListEntry;

describe('the site icon of a web-site entry', () => {
  it('is asked for once an address: the same entry shown anew asks again only for a new address', async () => {
    const iconOf = vi.fn(async (_url: string | undefined, _cancel: AbortSignal) => undefined);
    TestBed.configureTestingModule({ providers: fileListItemProviders(iconOf) });
    const fixture = TestBed.createComponent(DocFileListItemComponent);
    for (const url of ['https://a.test/', 'https://a.test/', 'https://b.test/', 'https://b.test/']) {
      fixture.componentRef.setInput('listEntry', site(url));
      await fixture.whenStable();
    }
    expect(iconOf.mock.calls.map(([url]) => url)).toEqual(['https://a.test/', 'https://b.test/']);
    // The first request was given up when the address changed.
    expect(iconOf.mock.calls.map(([, cancel]) => cancel.aborted)).toEqual([true, false]);
  });
});
