import { Injector, type Signal, inject, signal } from '@angular/core';
import { TranslocoService } from '@jsverse/transloco';

import { DialogService } from '../dialogs/dialog.service';
import { ToastService } from '../dialogs/toast.service';
import { LoggerService } from '../logging/logger.service';

/** One busy flag for actions that must not overlap, such as the Save, Delete and Reset of one ride. */
export class ActionLane {
  private readonly running = signal(false);
  readonly busy = this.running.asReadonly();

  /** False when something of the lane runs already; else the lane is busy until `release`. */
  tryEnter(): boolean {
    if (this.running()) return false;
    this.running.set(true);
    return true;
  }

  release(): void {
    this.running.set(false);
  }
}

export interface FailureReportOptions {
  /** The log context of the failure record. */
  readonly context: string;
  /** The text key shown when the action fails. */
  readonly failureKey: string;
  /** A toast unless the failure needs the user's attention before going on. */
  readonly failureAs?: 'toast' | 'alert';
  /** Failures someone else has shown already (a dropped session): logged, not shown again. */
  readonly shownElsewhere?: (error: unknown) => boolean;
}

export interface UserActionOptions extends FailureReportOptions {
  /** Shared with the actions that must not run beside this one. */
  readonly lane?: ActionLane;
}

/**
 * Ends the failure of something the user did in its own text and a log record; for work that
 * may run again while it runs (a size stored after each drag), where `userAction` would refuse.
 * Never rejects. Call in an injection context.
 */
export function failureReport(options: FailureReportOptions): (error: unknown) => Promise<void> {
  const logger = inject(LoggerService);
  // The ways of showing are looked up only when a failure is shown.
  const injector = inject(Injector);
  const show = (): Promise<void> =>
    options.failureAs === 'alert'
      ? injector.get(DialogService).infoAlert(options.failureKey)
      : injector.get(ToastService).showErrorMessage(injector.get(TranslocoService).translate(options.failureKey));
  return async (error) => {
    logger.error(options.context, `Action failed: ${options.failureKey}`, error);
    if (!options.shownElsewhere?.(error)) await Promise.resolve().then(show).catch(() => undefined);
  };
}

export interface UserAction<A extends unknown[], T> {
  /** True from the tap until the answer: the button is disabled and says it is busy. */
  readonly busy: Signal<boolean>;
  /**
   * Starts the work unless it (or another of its lane) runs already. Never rejects: a failure is
   * logged and shown with the action's own text. Undefined when refused or failed.
   */
  run(...args: A): Promise<T | undefined>;
}

/**
 * Wires a user action that sends something: a second start is refused until the first has
 * answered, and a failure ends in the action's own text and a log record, never in the window's
 * unhandled-rejection handler. Call in an injection context.
 */
export function userAction<A extends unknown[], T>(work: (...args: A) => Promise<T>, options: UserActionOptions): UserAction<A, T> {
  const report = failureReport(options);
  const lane = options.lane ?? new ActionLane();

  return {
    busy: lane.busy,
    async run(...args: A): Promise<T | undefined> {
      if (!lane.tryEnter()) return undefined;
      try {
        return await work(...args);
      } catch (error) {
        await report(error);
        return undefined;
      } finally {
        lane.release();
      }
    },
  };
}
