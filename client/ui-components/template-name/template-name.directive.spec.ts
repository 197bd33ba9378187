import { ChangeDetectionStrategy, Component, computed, contentChildren } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { NgTemplateOutlet } from '@angular/common';
import { describe, expect, it } from 'vitest';

import { TemplateNameDirective, templatesByName } from './template-name.directive';

@Component({
  selector: 'test-named-consumer',
  imports: [NgTemplateOutlet],
  template: `@for (name of names; track name) {<p [attr.data-name]="name"><ng-container [ngTemplateOutlet]="byName().get(name) ?? null" /></p>}`,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class NamedConsumerComponent {
  readonly names = ['dailyLaStatusTemplate', 'other', 'missing'];
  private readonly named = contentChildren(TemplateNameDirective, { descendants: true });
  protected readonly byName = computed(() => templatesByName(this.named()));
}

@Component({
  imports: [NamedConsumerComponent, TemplateNameDirective],
  template: `
    <test-named-consumer>
      <ng-template tamorlinkTemplateName="dailyLaStatusTemplate">first</ng-template>
      <div><ng-template tamorlinkTemplateName="other">nested</ng-template></div>
      <ng-template tamorlinkTemplateName="dailyLaStatusTemplate">second</ng-template>
    </test-named-consumer>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class PageComponent {}

describe('tamorlinkTemplateName', () => {
  it('offers templates by name, nested ones too; of two with one name the later wins', async () => {
    const fixture = TestBed.createComponent(PageComponent);
    await fixture.whenStable();
    const shown = (name: string) => (fixture.nativeElement as HTMLElement).querySelector(`[data-name="${name}"]`)?.textContent;

    expect(['dailyLaStatusTemplate', 'other', 'missing'].map(shown)).toEqual(['second', 'nested', '']);
  });
});
