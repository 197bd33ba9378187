import { Injectable, Signal, computed } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { map, timer } from 'rxjs';

import { IsoWeek, isoWeekOf, isoWeekSerial, isoWeekday, startOfLocalDay } from './calendar';

const TICK_MS = 1000;

/**
 * The client's one clock. Periodic work reads these signals instead of running timers of its
 * own; each derived signal notifies only when its own value changes.
 */
@Injectable({ providedIn: 'root' })
export class DateService {
  readonly currentDate: Signal<Date> = toSignal(timer(TICK_MS, TICK_MS).pipe(map(() => new Date())), {
    initialValue: new Date(),
  });

  readonly localToday = computed(() => startOfLocalDay(this.currentDate()), {
    equal: (a, b) => a.getTime() === b.getTime(),
  });

  readonly currentDay = computed(() => this.currentDate().getDate());
  readonly currentHour = computed(() => this.currentDate().getHours());
  readonly currentMinute = computed(() => this.currentDate().getMinutes());

  readonly currentWeekWithWeekYear: Signal<IsoWeek> = computed(() => isoWeekOf(this.localToday()), {
    equal: (a, b) => a.week === b.week && a.weekYear === b.weekYear,
  });

  readonly currentWeek = computed(() => this.currentWeekWithWeekYear().week);
  readonly currentWeekYear = computed(() => this.currentWeekWithWeekYear().weekYear);
  readonly currentWeekDay = computed(() => isoWeekday(this.localToday()));
  readonly currentWeekAndWeekYearAsNumber = computed(() =>
    isoWeekSerial(this.currentWeekYear(), this.currentWeek()),
  );
}
