import { ChangeDetectionStrategy, Component, ViewEncapsulation, computed, inject, input } from '@angular/core';
import { DomSanitizer } from '@angular/platform-browser';
import { TranslocoPipe } from '@jsverse/transloco';

import { sanitizeNews } from './home-content';

/** The customer's news. Only DOMPurify's output is bound as trusted markup, and only here. */
@Component({
  selector: 'client-pages-home-news-html',
  imports: [TranslocoPipe],
  template: `
    @if (trusted(); as markup) {
      <div class="news-html" [innerHTML]="markup"></div>
    } @else {
      <h4 class="news-empty">{{ 'homePage.noNewsAvailable' | transloco }}</h4>
    }
  `,
  styles: `
    client-pages-home-news-html .news-html img {
      max-width: 100%;
    }
  `,
  // The rule reaches into the news markup, which carries no style scope.
  encapsulation: ViewEncapsulation.None,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class NewsHtmlComponent {
  private readonly sanitizer = inject(DomSanitizer);

  readonly newsHtmlFileData = input<string>();

  // Angular's own sanitiser would strip the inline styles DOMPurify leaves on purpose.
  protected readonly trusted = computed(() => {
    const markup = this.newsHtmlFileData();
    return markup ? this.sanitizer.bypassSecurityTrustHtml(sanitizeNews(markup)) : undefined;
  });
}
