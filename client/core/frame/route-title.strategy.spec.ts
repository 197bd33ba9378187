import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Title } from '@angular/platform-browser';
import { Routes, TitleStrategy, provideRouter } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';
import { describe, expect, it } from 'vitest';

import { RouteTitleStrategy } from './route-title.strategy';

@Component({ template: '' })
class Page {}

const routes: Routes = [
  { path: 'documents', title: 'Documents', children: [{ path: ':pageUid', component: Page }] },
  { path: 'settings', children: [{ path: 'about', title: 'About', component: Page }, { path: 'plain', component: Page }] },
  { path: 'outer', title: 'Outer', children: [{ path: 'inner', title: 'Inner', component: Page }] },
  { path: 'untitled', component: Page },
  { path: 'panel', outlet: 'aside', title: 'Panel', component: Page },
];

describe('RouteTitleStrategy', () => {
  it.each([
    ['/documents/dailyla', 'Documents'],
    ['/settings/about', 'About'],
    ['/outer/inner', 'Inner'],
    ['/settings/plain', 'before'],
    ['/untitled', 'before'],
    // A named outlet's title never names the page.
    ['/(aside:panel)', 'before'],
    ['/outer/inner(aside:panel)', 'Inner'],
  ])('%s sets the document title to "%s"', async (url, title) => {
    TestBed.configureTestingModule({
      providers: [provideRouter(routes), { provide: TitleStrategy, useClass: RouteTitleStrategy }],
    });
    TestBed.inject(Title).setTitle('before');
    const harness = await RouterTestingHarness.create();

    await harness.navigateByUrl(url);

    expect(TestBed.inject(Title).getTitle()).toBe(title);
  });
});
