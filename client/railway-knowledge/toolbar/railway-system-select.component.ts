import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { IonButton, IonSelectOption } from '../../core/ionic/ionic';
import { IonSelect } from 'ionic-standalone-part/directives/select';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';

import { injectTextsVersion } from '../../core/i18n/texts-version';
import type { RailwaySystem } from '../backend/railway-models';
import { RailwaySystemsStore } from '../stores/railway-systems.store';

/** The closed select: the chosen networks' short names, a network without one adding an empty piece. */
export function chosenRailwaySystemsText(systems: readonly RailwaySystem[], chosen: ReadonlySet<number>): string | undefined {
  const picked = systems.filter((system) => chosen.has(system.id));
  return picked.length === 0 ? undefined : picked.map((system) => system.shortName ?? '').join(',');
}

@Component({
  selector: 'client-pages-railway-knowledge-railway-system-select',
  imports: [IonButton, IonSelect, IonSelectOption, TranslocoPipe],
  template: `
    <div class="toolbar-label-row">
      <span class="toolbar-label">{{ 'railwayKnowledge.railwaySystems' | transloco }}</span>
      <ion-button class="select-all" fill="clear" size="small" (click)="systems.selectAllRailwaySystems()">
        {{ 'railwayKnowledge.selectAll' | transloco }}
      </ion-button>
      <ion-button class="deselect-all" fill="clear" size="small" (click)="systems.deselectAllRailwaySystems()">
        {{ 'railwayKnowledge.deselectAll' | transloco }}
      </ion-button>
    </div>
    <ion-select
      class="railway-system-select"
      interface="popover"
      [multiple]="true"
      [value]="chosenIds()"
      [selectedText]="closedText()"
      (ionChange)="systems.changeSelectedRailwaySystemIds($event.detail.value ?? [])"
    >
      @for (system of systems.railwaySystems(); track system.id) {
        <ion-select-option [value]="system.id">{{ system.shortName ?? system.systemIdentifier }} - {{ system.name }}</ion-select-option>
      }
    </ion-select>
  `,
  styleUrl: './toolbar-controls.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class RailwaySystemSelectComponent {
  protected readonly systems = inject(RailwaySystemsStore);
  private readonly texts = inject(TranslocoService);
  private readonly textsVersion = injectTextsVersion();

  protected readonly chosenIds = computed(() => this.systems.railwaySystems().filter((s) => this.systems.selectedRailwaySystemIds().has(s.id)).map((s) => s.id));
  protected readonly closedText = computed(() => {
    this.textsVersion();
    return (
      chosenRailwaySystemsText(this.systems.railwaySystems(), this.systems.selectedRailwaySystemIds()) ??
      this.texts.translate('railwayKnowledge.noRailwaySystemSelected')
    );
  });
}
