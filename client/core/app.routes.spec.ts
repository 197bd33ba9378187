import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';
import { describe, expect, it } from 'vitest';

import { provideTextsAsKeys } from '../testing/texts-as-keys';
import { routes } from './app.routes';
import { StartPageComponent } from './start-page.component';

describe('routes', () => {
  it.each(['/', '/documents', '/documents/folder/7?page=2'])('renders the start page for %s', async (url) => {
    TestBed.configureTestingModule({ providers: [provideRouter(routes), provideTextsAsKeys()] });
    const harness = await RouterTestingHarness.create();

    await expect(harness.navigateByUrl(url, StartPageComponent)).resolves.toBeInstanceOf(StartPageComponent);
  });
});
