import { Pipe, PipeTransform } from '@angular/core';

function firstLetter(word: string): string {
  return Array.from(word)[0].toUpperCase();
}

/** Up to two capitals: the first letters of the first and the last word of a name. */
export function initialsOf(name: string | null | undefined): string {
  const words = (name ?? '').trim().split(/\s+/).filter((word) => word !== '');
  if (words.length === 0) {
    return '';
  }
  if (words.length === 1) {
    return firstLetter(words[0]);
  }
  return firstLetter(words[0]) + firstLetter(words[words.length - 1]);
}

@Pipe({ name: 'initials' })
export class InitialsPipe implements PipeTransform {
  transform(name: string | null | undefined): string {
    return initialsOf(name);
  }
}
