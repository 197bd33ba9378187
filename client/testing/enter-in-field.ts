/** Enter typed into the first text field under `root`, as a user sends a form. */
export function enterInField(root: ParentNode): void {
  root.querySelector('ion-input input')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
}
