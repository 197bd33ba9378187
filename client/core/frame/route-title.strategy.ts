import { Injectable, inject } from '@angular/core';
import { Title } from '@angular/platform-browser';
import { ActivatedRouteSnapshot, PRIMARY_OUTLET, RouterStateSnapshot, TitleStrategy } from '@angular/router';

/** The deepest title on the primary route path, or undefined when no route there has one. */
export function deepestRouteTitle(root: ActivatedRouteSnapshot): string | undefined {
  let title: string | undefined;
  // Not `firstChild`: without a primary child it falls back to a named outlet.
  for (
    let route: ActivatedRouteSnapshot | undefined = root;
    route;
    route = route.children.find((child) => child.outlet === PRIMARY_OUTLET)
  ) {
    if (route.title !== undefined) title = route.title;
  }
  return title;
}

/**
 * Sets the document title from the route titles as they are (they name pages, not texts to
 * translate) and leaves it alone where no route has one. The window keeps its own title.
 */
@Injectable({ providedIn: 'root' })
export class RouteTitleStrategy extends TitleStrategy {
  private readonly title = inject(Title);

  override updateTitle(snapshot: RouterStateSnapshot): void {
    const title = deepestRouteTitle(snapshot.root);
    if (title !== undefined) this.title.setTitle(title);
  }
}
