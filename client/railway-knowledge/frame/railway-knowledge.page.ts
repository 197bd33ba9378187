import { ChangeDetectionStrategy, Component, ViewEncapsulation, computed, inject } from '@angular/core';
import { RouterOutlet } from '@angular/router';
import { IonButton, IonHeader } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { PageHeaderComponent } from '../../ui-components/page-header/page-header.component';
import { RailwayAuthStore } from '../backend/railway-auth.store';
import { MainNavComponent } from './main-nav.component';

/** The frame of the railway-knowledge area: header, tab bar and the child page. */
@Component({
  selector: 'client-pages-railway-knowledge-page',
  imports: [IonButton, IonHeader, MainNavComponent, PageHeaderComponent, RouterOutlet, TranslocoPipe],
  template: `
    <ion-header class="railway-knowledge-header" [translucent]="true">
      <tamorlink-ui-components-page-header />
    </ion-header>
    <client-pages-railway-knowledge-main-nav />
    <div class="railway-knowledge-content">
      @if (sessionFailed()) {
        <div class="railway-knowledge-session-error ion-padding">
          <span>{{ 'railwayKnowledge.sessionError' | transloco }}</span>
          <ion-button fill="outline" size="small" (click)="retry()">{{ 'railwayKnowledge.reload' | transloco }}</ion-button>
        </div>
      }
      <router-outlet />
    </div>
  `,
  styleUrl: './railway-knowledge.page.scss',
  // The knowledge-state row classes are for every table of the area.
  encapsulation: ViewEncapsulation.None,
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class RailwayKnowledgePage {
  private readonly auth = inject(RailwayAuthStore);
  protected readonly sessionFailed = computed(() => this.auth.status() === 'error');

  protected retry(): void {
    this.auth.refreshSessionId();
  }
}
