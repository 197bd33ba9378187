import { ChangeDetectionStrategy, Component, output, signal } from '@angular/core';
import { IonButton, IonPopover } from '../../core/ionic/ionic';
import { IonDatetime } from 'ionic-standalone-part/directives/datetime';
import { TranslocoPipe } from '@jsverse/transloco';

import { toLocalDateString } from '../../core/clock/calendar';
import { pickedDay } from '../stores/picked-day';

/**
 * The date picker of the row actions. Its content stays while it is closed, so the chosen day
 * stays between openings; it starts at the day the actions were created.
 */
@Component({
  selector: 'client-pages-railway-knowledge-date-popover',
  imports: [IonButton, IonDatetime, IonPopover, TranslocoPipe],
  template: `
    <ion-popover
      class="knowledge-date-popover"
      style="--min-width: 350px"
      [keepContentsMounted]="true"
      [isOpen]="isOpen()"
      [event]="anchor()"
      (didDismiss)="isOpen.set(false)"
    >
      <ng-template>
        <ion-datetime class="knowledge-date" presentation="date" [value]="value()" (ionChange)="value.set(asText($event.detail.value))" />
        <div class="knowledge-date-buttons">
          <ion-button class="date-cancel" fill="clear" (click)="isOpen.set(false)">{{ 'railwayKnowledge.cancel' | transloco }}</ion-button>
          <ion-button class="date-ok" fill="clear" (click)="confirm()">{{ 'railwayKnowledge.ok' | transloco }}</ion-button>
        </div>
      </ng-template>
    </ion-popover>
  `,
  styles: `
    .knowledge-date-buttons {
      display: flex;
      justify-content: flex-end;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class KnowledgeDatePopoverComponent {
  /** The local midnight of the picked day. */
  readonly picked = output<Date>();
  protected readonly isOpen = signal(false);
  protected readonly anchor = signal<Event | undefined>(undefined);
  protected readonly value = signal(toLocalDateString(new Date()));

  open(event: Event): void {
    this.anchor.set(event);
    this.isOpen.set(true);
  }

  protected asText(value: string | string[] | null | undefined): string {
    return (Array.isArray(value) ? value[0] : value) ?? this.value();
  }

  protected confirm(): void {
    this.isOpen.set(false);
    this.picked.emit(pickedDay(this.value()));
  }
}
