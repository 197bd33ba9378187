import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { Router } from '@angular/router';
import { IonButton } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

@Component({
  selector: 'client-pages-railway-knowledge-show-on-map-button',
  imports: [IonButton, TranslocoPipe],
  template: `<ion-button class="show-on-map" fill="outline" (click)="open()">{{ 'railwayKnowledge.showRailwayknowledgeMap' | transloco }}</ion-button>`,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ShowOnMapButtonComponent {
  private readonly router = inject(Router);

  open(): void {
    void this.router.navigateByUrl('/railway-knowledge/user-knowledge-map', { replaceUrl: true });
  }
}
