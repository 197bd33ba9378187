import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';
import { ActivatedRoute, Router } from '@angular/router';
import { TranslocoPipe } from '@jsverse/transloco';

import { LoggerService } from '../../../core/logging/logger.service';
import { SupportModeActivationButtonComponent } from '../../support-mode/support-mode-activation-button.component';
import { UserDataCleanupService, type UserProfileEntry } from '../../user-cleanup/user-data-cleanup.service';
import { UserSelectionListComponent } from './user-selection-list.component';

/** The choice among the profiles known on this device, or a new one. */
@Component({
  selector: 'client-pages-login-user-selection',
  imports: [SupportModeActivationButtonComponent, TranslocoPipe, UserSelectionListComponent],
  templateUrl: './user-selection.component.html',
  styleUrl: '../login-step.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class UserSelectionComponent {
  private readonly router = inject(Router);
  private readonly route = inject(ActivatedRoute);

  readonly entries = signal<readonly UserProfileEntry[]>([]);

  constructor() {
    const logger = inject(LoggerService);
    // The clean-up also deletes the users that are due, so it runs before anything is listed.
    inject(UserDataCleanupService)
      .cleanupInactiveUsers()
      .then(
        (entries) => this.entries.set(entries),
        (error: unknown) => logger.error('UserSelectionComponent', 'Could not list the known users', error),
      );
  }

  select(email: string): void {
    void this.router.navigate(['..', 'user'], { relativeTo: this.route, queryParams: { email }, replaceUrl: true });
  }
}
