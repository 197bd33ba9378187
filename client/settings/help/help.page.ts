import { ChangeDetectionStrategy, Component } from '@angular/core';
import { IonIcon } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

/** The place of the online manual. */
@Component({
  selector: 'client-pages-settings-help',
  imports: [IonIcon, TranslocoPipe],
  template: `
    <div class="settings-heading">
      <h2>{{ 'pageHeader.help' | transloco }}</h2>
    </div>
    <div class="settings-body help-body">
      <ion-icon class="help-icon" color="medium" src="/assets/k3v3-icons-colourable/sad-train-driver.svg" aria-hidden="true" />
      <p class="help-text">{{ 'help.comingSoon' | transloco }}</p>
    </div>
  `,
  styleUrls: ['../settings-child-page.scss', './help.page.scss'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class HelpPage {}
