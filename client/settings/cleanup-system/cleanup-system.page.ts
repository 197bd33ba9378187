import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonButton, IonIcon } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { ActionLane, userAction } from '../../core/actions/user-action';
import { DialogService } from '../../core/dialogs/dialog.service';
import { LoggerService } from '../../core/logging/logger.service';
import { RELOAD_CLIENT } from '../../core/startup/reload-client.token';
import { CleanUpDataService, WipeFailedError } from './clean-up-data.service';

const CONTEXT = 'CleanupSystemPage';

/** Removes the personal favourites, the work folders, or everything on the device. */
@Component({
  selector: 'client-pages-settings-cleanup-system',
  imports: [IonButton, IonIcon, TranslocoPipe],
  templateUrl: './cleanup-system.page.html',
  styleUrls: ['../settings-child-page.scss', './cleanup-system.page.scss'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class CleanupSystemPage {
  protected readonly data = inject(CleanUpDataService);
  private readonly dialogs = inject(DialogService);
  private readonly logger = inject(LoggerService);
  private readonly reloadClient = inject(RELOAD_CLIENT);
  // One removal at a time, from the tap (and its question) until it has ended.
  private readonly lane = new ActionLane();
  private readonly removing = userAction((work: () => Promise<void>) => work(), {
    context: CONTEXT,
    failureKey: 'settingsPage.cleanupSystem.dePersonalizeDeviceFailed',
    failureAs: 'alert',
    lane: this.lane,
  });
  protected readonly busy = this.lane.busy;

  async removeFavorites(): Promise<void> {
    await this.removing.run(() => this.runQuietly(
      'settingsPage.cleanupSystem.confirmRemoveFavoritesText',
      'settingsPage.cleanupSystem.confirmRemoveFavoritesButton',
      'settingsPage.cleanupSystem.removeFavorites',
      () => this.data.removeAllFavorites(),
    ));
  }

  async removeDossiers(): Promise<void> {
    await this.removing.run(() => this.runQuietly(
      'settingsPage.cleanupSystem.confirmRemoveDossiersText',
      'settingsPage.cleanupSystem.confirmRemoveDossiersButton',
      'settingsPage.cleanupSystem.removeDossiersAndBookmarks',
      () => this.data.removeAllDossiers(),
    ));
  }

  async removeEverything(): Promise<void> {
    await this.removing.run(() => this.wipe());
  }

  private async wipe(): Promise<void> {
    try {
      await this.dialogs.runConfirmedAction(
        'settingsPage.cleanupSystem.confirmCleanUpAppText',
        'settingsPage.cleanupSystem.confirmCleanUpAppButton',
        'settingsPage.cleanupSystem.removeAllDataAndFiles',
        () => this.data.wipeDevice(),
      );
    } catch (error) {
      const failed = error instanceof WipeFailedError ? error : undefined;
      try {
        await this.dialogs.infoAlert(failed?.messageKey ?? 'settingsPage.cleanupSystem.dePersonalizeDeviceFailed');
      } finally {
        // The storage stays closed until a reload; the page it loads can store, and try again.
        if (failed?.reloads) this.reloadClient();
      }
    }
  }

  /** Without a current user there was nothing to remove: a failure is only logged. */
  private async runQuietly(textKey: string, buttonKey: string, busyKey: string, action: () => Promise<void>): Promise<void> {
    try {
      await this.dialogs.runConfirmedAction(textKey, buttonKey, busyKey, action);
    } catch (error) {
      this.logger.warn(CONTEXT, `Could not finish: ${busyKey}`, error);
    }
  }
}
