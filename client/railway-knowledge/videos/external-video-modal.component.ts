import { ChangeDetectionStrategy, Component, inject, input } from '@angular/core';
import {
  IonAccordion,
  IonAccordionGroup,
  IonButton,
  IonCol,
  IonContent,
  IonGrid,
  IonIcon,
  IonItem,
  IonLabel,
  IonRow,
  ModalController,
} from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import type { ExternalVideoMetaData } from '../backend/railway-models';

/** The picker of a segment's route videos; closes with the chosen video's id. */
@Component({
  selector: 'client-pages-railway-knowledge-external-video-modal',
  imports: [IonAccordion, IonAccordionGroup, IonButton, IonCol, IonContent, IonGrid, IonIcon, IonItem, IonLabel, IonRow, TranslocoPipe],
  template: `
    <ion-content class="ion-padding">
      <div class="video-modal-header">
        <h1>{{ 'railwayKnowledge.routeknowledge.externalVideo.title' | transloco }}</h1>
        <ion-button class="video-modal-close" fill="clear" [attr.aria-label]="'genericButtons.close' | transloco" (click)="close()">
          <ion-icon slot="icon-only" name="close" />
        </ion-button>
      </div>
      <ion-accordion-group [multiple]="true">
        <ion-grid>
          @for (video of externalVideoMetaData(); track video.id) {
            <ion-row class="video-entry">
              <ion-col size="9" class="video-description">
                <ion-accordion [value]="'' + video.id">
                  <ion-item slot="header" color="light">
                    <ion-label>{{ video.name }}</ion-label>
                  </ion-item>
                  <div slot="content" class="ion-padding">
                    @for (part of video.segmentMetaData ?? []; track $index) {
                      <div class="video-segment">
                        {{ 'railwayKnowledge.routeknowledge.externalVideo.line' | transloco }} {{ part.lineName }} ({{ part.infrastructureName }}):
                        {{ part.from?.name }} - {{ part.destination?.name }}
                      </div>
                    }
                  </div>
                </ion-accordion>
              </ion-col>
              <ion-col size="3">
                <ion-button class="video-play" fill="outline" expand="block" (click)="choose(video.id)">
                  <ion-icon slot="start" name="play-circle-outline" />
                  {{ 'railwayKnowledge.routeknowledge.externalVideo.showVideo' | transloco }}
                </ion-button>
              </ion-col>
            </ion-row>
          }
        </ion-grid>
      </ion-accordion-group>
    </ion-content>
  `,
  styles: `
    .video-modal-header {
      display: flex;
      align-items: center;
      justify-content: space-between;
    }
    .video-modal-close {
      width: 32px;
      height: 32px;
      --color: #5a9ced;
      --border-width: 0;
    }
    .video-description {
      padding-right: 4rem;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ExternalVideoModalComponent {
  private readonly modals = inject(ModalController);
  readonly externalVideoMetaData = input<readonly ExternalVideoMetaData[]>([]);

  close(): void {
    void this.modals.dismiss(undefined, 'cancel', 'external-video-modal');
  }

  choose(videoId: number | string): void {
    void this.modals.dismiss(videoId, 'confirm', 'external-video-modal');
  }
}
