import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { TranslocoPipe } from '@jsverse/transloco';

import { LoggerService } from '../../core/logging/logger.service';
import { UrlOpenerService } from '../../core/platform/url-opener.service';
import { repositoryLink } from './license-filter';
import { LicenseViewerService } from './license-viewer.service';

/** The chosen package with its licence text; every text is bound as text. */
@Component({
  selector: 'tamor-license-license-overview-package-detail',
  imports: [TranslocoPipe],
  template: `
    @if (viewer.selectedPackage(); as entry) {
      <h3 class="detail-name">{{ entry.name }}</h3>
      <dl>
        <dt>{{ 'licenseViewer.packageDetail.version' | transloco }}</dt>
        <dd class="detail-version">{{ entry.version }}</dd>
        <dt>{{ 'licenseViewer.packageDetail.license' | transloco }}</dt>
        <dd class="detail-license">{{ entry.license }}</dd>
        @if (entry.publisher) {
          <dt>{{ 'licenseViewer.packageDetail.publisher' | transloco }}</dt>
          <dd class="detail-publisher">{{ entry.publisher }}</dd>
        }
        @if (entry.email) {
          <dt>{{ 'licenseViewer.packageDetail.contact' | transloco }}</dt>
          <dd class="detail-email">{{ entry.email }}</dd>
        }
        @if (entry.repository) {
          <dt>{{ 'licenseViewer.packageDetail.repository' | transloco }}</dt>
          <dd class="detail-repository">
            @if (link(); as href) {
              <a [href]="href" target="_blank" rel="noopener noreferrer" (click)="open($event, href)">{{ entry.repository }}</a>
            } @else {
              {{ entry.repository }}
            }
          </dd>
        }
        @if (entry.copyright) {
          <dt>{{ 'licenseViewer.packageDetail.copyright' | transloco }}</dt>
          <dd class="detail-copyright">{{ entry.copyright }}</dd>
        }
      </dl>
      <h4>{{ 'licenseViewer.packageDetail.licenseText' | transloco }}</h4>
      @if (entry.licenseText) {
        <pre class="detail-license-text">{{ entry.licenseText }}</pre>
      } @else {
        <p class="detail-no-text">{{ 'licenseViewer.packageDetail.noLicenseTextFound' | transloco }}</p>
      }
    } @else {
      <p class="detail-empty">{{ 'licenseViewer.packageDetail.emptyState' | transloco }}</p>
    }
  `,
  styles: `
    dt {
      font-weight: 600;
    }
    dd {
      margin: 0 0 8px;
    }
    pre {
      white-space: pre-wrap;
      overflow-wrap: anywhere;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class LicenseOverviewPackageDetailComponent {
  protected readonly viewer = inject(LicenseViewerService);
  private readonly opener = inject(UrlOpenerService);
  private readonly logger = inject(LoggerService);

  protected readonly link = computed(() => repositoryLink(this.viewer.selectedPackage()?.repository ?? ''));

  /** The webview opens no window itself: the system's browser does. */
  open(event: Event, href: string): void {
    event.preventDefault();
    this.opener.openUrl(href).catch((error: unknown) => this.logger.warn('LicenseOverviewPackageDetailComponent', 'Could not open the repository', error));
  }
}
