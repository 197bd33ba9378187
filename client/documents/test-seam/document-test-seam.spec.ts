import { ApplicationInitStatus } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';

import { DOCUMENT_TEST_SEAM, provideDocumentTestSeam } from './document-test-seam';

const global = globalThis as Record<string, unknown>;

afterEach(() => {
  delete global[DOCUMENT_TEST_SEAM];
  delete (navigator as unknown as Record<string, unknown>)['webdriver'];
});

describe('the document test seam', () => {
  it.each([
    { webdriver: false, present: false },
    { webdriver: true, present: true },
  ])('exists only in a page driven by WebDriver (webdriver $webdriver)', async ({ webdriver, present }) => {
    Object.defineProperty(navigator, 'webdriver', { value: webdriver, configurable: true });
    TestBed.configureTestingModule({ providers: [provideDocumentTestSeam()] });
    await TestBed.inject(ApplicationInitStatus).donePromise;
    expect(DOCUMENT_TEST_SEAM in global).toBe(present);
  });
});
