import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';
import { IonButton } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

export type SelectedRideButtonAction = 'Delete' | 'Revert' | 'Save' | 'Cancel';

export interface SelectedRideButton {
  readonly title: string;
  readonly action: SelectedRideButtonAction;
  readonly color: string;
}

export const SELECTED_RIDE_BUTTONS: readonly SelectedRideButton[] = [
  { title: 'railwayKnowledge.removeRide', action: 'Delete', color: 'danger' },
  { title: 'railwayKnowledge.revertRide', action: 'Revert', color: 'danger' },
  { title: 'railwayKnowledge.useRide', action: 'Save', color: 'success' },
];

@Component({
  selector: 'client-pages-railway-knowledge-selected-ride-button',
  imports: [IonButton, TranslocoPipe],
  template: `<ion-button [class]="'ride-action-' + selectedRideButton().action.toLowerCase()" [color]="selectedRideButton().color" [disabled]="disabled()" [attr.aria-busy]="busy() || null" (click)="clicked.emit(selectedRideButton().action)">{{ selectedRideButton().title | transloco }}</ion-button>`,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SelectedRideButtonComponent {
  readonly selectedRideButton = input.required<SelectedRideButton>();
  readonly disabled = input(false);
  readonly busy = input(false);
  readonly clicked = output<SelectedRideButtonAction>();
}

/** Delete and Reset always; Save only for a ride without gaps; none while one of them runs. */
@Component({
  selector: 'client-pages-railway-knowledge-selected-ride-buttons',
  imports: [SelectedRideButtonComponent],
  template: `
    @for (button of buttons; track button.action) {
      <client-pages-railway-knowledge-selected-ride-button
        [selectedRideButton]="button"
        [disabled]="busy() || (button.action === 'Save' && !selectedRideValid())"
        [busy]="busy()"
        (clicked)="selectedRideButtonClicked.emit($event)"
      />
    }
  `,
  styles: ':host { display: flex; gap: 4px; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SelectedRideButtonsComponent {
  protected readonly buttons = SELECTED_RIDE_BUTTONS;
  readonly selectedRideValid = input(false);
  readonly busy = input(false);
  readonly selectedRideButtonClicked = output<SelectedRideButtonAction>();
}
