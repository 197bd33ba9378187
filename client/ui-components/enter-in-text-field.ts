/**
 * Whether a key press is Enter typed into a text field, which sends the form around it. Our forms
 * are no <form> elements, since WebKitGTK keeps a removed form and all in it until the page
 * reloads; this takes the place of the browser's own sending on Enter.
 */
export function enterInTextField(event: Event): boolean {
  return event instanceof KeyboardEvent && event.key === 'Enter' && !event.isComposing && event.target instanceof HTMLInputElement;
}
