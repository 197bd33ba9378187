import { Pipe, PipeTransform } from '@angular/core';

const two = (value: number) => String(value).padStart(2, '0');

/** Milliseconds as hours, minutes and seconds: "01:02´03" (hours may have more digits). */
export function formatDurationTime(milliseconds: unknown): string {
  const total =
    typeof milliseconds === 'number' && Number.isFinite(milliseconds)
      ? Math.max(0, Math.floor(milliseconds / 1000))
      : 0;
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  return `${two(hours)}:${two(minutes)}´${two(total % 60)}`;
}

@Pipe({ name: 'durationTime' })
export class DurationTimePipe implements PipeTransform {
  transform(milliseconds: number | null | undefined): string {
    return formatDurationTime(milliseconds);
  }
}
