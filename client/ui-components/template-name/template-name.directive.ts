import { Directive, TemplateRef, inject, input } from '@angular/core';

/** Offers a projected template under a name, so that a list can place it by that name. */
@Directive({ selector: 'ng-template[tamorlinkTemplateName]' })
export class TemplateNameDirective {
  readonly name = input.required<string>({ alias: 'tamorlinkTemplateName' });
  readonly template: TemplateRef<unknown> = inject(TemplateRef);
}

/** Name → template; of two templates with the same name the later one wins. */
export function templatesByName(named: readonly TemplateNameDirective[]): ReadonlyMap<string, TemplateRef<unknown>> {
  return new Map(named.map((entry) => [entry.name(), entry.template]));
}
