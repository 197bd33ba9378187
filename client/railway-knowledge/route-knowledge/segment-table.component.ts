import { ChangeDetectionStrategy, Component, effect, inject, input, untracked } from '@angular/core';
import { IonButton } from '../../core/ionic/ionic';
import { IonCheckbox } from 'ionic-standalone-part/directives/checkbox';
import { TranslocoPipe } from '@jsverse/transloco';

import type { LineInformation, UserSegmentKnowledge } from '../backend/railway-models';
import { knowledgeStateClass } from '../stores/knowledge-kinds';
import { ExternalVideoService } from '../videos/external-video.service';
import { SegmentRowActionsComponent } from './segment-row-actions.component';
import { SegmentSoonExpiringSwitcherComponent } from './segment-soon-expiring-switcher.component';
import { UserSegmentKnowledgeService } from './user-segment-knowledge.service';

/** The segments of the open line with the user's knowledge; the table brings its own selection. */
@Component({
  selector: 'client-pages-railway-knowledge-route-knowledge-user-segment-information-table',
  imports: [IonButton, IonCheckbox, SegmentRowActionsComponent, SegmentSoonExpiringSwitcherComponent, TranslocoPipe],
  providers: [UserSegmentKnowledgeService],
  template: `
    <div class="segment-toolbar">
      <client-pages-railway-knowledge-route-knowledge-soon-expiring-switcher />
      <client-pages-railway-knowledge-route-knowledge-selected-row-actions />
    </div>
    <table class="knowledge-table segment-table">
      <thead>
        <tr>
          <th>{{ 'railwayKnowledge.tableColumn.start' | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.destination' | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.lastDriven' | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.validUntil' | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.update' | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.acquire' | transloco }}</th>
        </tr>
      </thead>
      <tbody>
        @for (segment of segments.userSegmentKnowledgeInformation(); track segment.segmentId) {
          <tr class="segment-row" [class]="stateClass(segment)" [attr.data-segment-id]="segment.segmentId">
            <td>{{ segment.startStation }}</td>
            <td>{{ segment.destination }}</td>
            <td>{{ segment.lastDriven }}</td>
            <td>{{ segment.knowledgeUntil }}</td>
            <td class="update-cell" (click)="toggle(segment)">
              <ion-checkbox
                [checked]="segments.selectedSegmentIds().has(segment.segmentId)"
                (click)="$event.stopPropagation()"
                (ionChange)="segments.segmentSelectCheckboxChange(segment.segmentId, $event.detail.checked)"
              />
            </td>
            <td class="acquire-cell">
              @if (segment.externalVideoIds?.length) {
                <ion-button class="video-button" size="small" fill="outline" (click)="videos.openVideo(segment.externalVideoIds ?? [])">
                  {{ 'railwayKnowledge.tableColumn.showVideoButton' | transloco }}
                </ion-button>
              }
            </td>
          </tr>
        }
      </tbody>
    </table>
  `,
  styles: `
    .segment-toolbar {
      position: sticky;
      top: 0;
      z-index: 2;
      display: flex;
      align-items: center;
      justify-content: space-between;
      padding: 1rem;
      background: var(--ion-color-light-shade);
    }
    .segment-table thead th {
      position: sticky;
      top: 70px;
      z-index: 1;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SegmentTableComponent {
  readonly line = input.required<LineInformation>();
  protected readonly segments = inject(UserSegmentKnowledgeService);
  protected readonly videos = inject(ExternalVideoService);

  constructor() {
    effect(() => {
      const line = this.line();
      untracked(() => this.segments.setLine(line));
    });
  }

  protected stateClass(segment: UserSegmentKnowledge): string {
    return knowledgeStateClass(segment.knowledgeState);
  }

  protected toggle(segment: UserSegmentKnowledge): void {
    this.segments.segmentSelectCheckboxChange(segment.segmentId, !this.segments.selectedSegmentIds().has(segment.segmentId));
  }
}
