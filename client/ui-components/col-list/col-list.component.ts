import { NgTemplateOutlet } from '@angular/common';
import { ChangeDetectionStrategy, Component, TemplateRef, ViewEncapsulation, contentChild, input, model, output } from '@angular/core';
import { IonButton, IonContent, IonIcon, IonToolbar } from '../../core/ionic/ionic';
import { IonSearchbar } from 'ionic-standalone-part/directives/searchbar';
import { TranslocoPipe } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { chevronBackOutline, closeCircleOutline, funnelOutline } from 'ionicons/icons';

/** How long the search bar waits after the last keystroke before it reports the text. */
export const SEARCH_DEBOUNCE_MS = 500;

/** One column of a page: title bar, optional search bar and extra header, scrolling body. */
@Component({
  selector: 'tamorlink-ui-components-col-list',
  imports: [NgTemplateOutlet, IonToolbar, IonButton, IonIcon, IonSearchbar, IonContent, TranslocoPipe],
  templateUrl: './col-list.component.html',
  styleUrl: './col-list.component.scss',
  // The search bar's inner parts and the projected title actions are styled from here.
  encapsulation: ViewEncapsulation.None,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ColListComponent {
  readonly title = input.required<string>();
  readonly showBackButton = input(false);
  readonly backButtonLabelKey = input('components.colList.backButton');
  readonly showSearchbar = input(false);
  readonly searchbarPlaceHolder = input('');
  readonly searchbarValue = model<string>();
  readonly searchbarIcon = input<string>();
  readonly contentScrollY = input(true);
  readonly backButtonClicked = output<void>();

  protected readonly headerTemplate = contentChild<TemplateRef<unknown>>('headerTemplate');
  protected readonly debounce = SEARCH_DEBOUNCE_MS;

  constructor() {
    addIcons({ chevronBackOutline, closeCircleOutline, funnelOutline });
  }

  protected searchInput(event: Event): void {
    const value = (event as CustomEvent<{ value?: string | null }>).detail?.value;
    this.searchbarValue.set(value ?? '');
  }
}
