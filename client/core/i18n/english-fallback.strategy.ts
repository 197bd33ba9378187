import { Injectable } from '@angular/core';
import type { TranslocoFallbackStrategy } from '@jsverse/transloco';

import { DEFAULT_LANGUAGE } from './languages';

/**
 * A catalogue that cannot load is replaced by English. English has nothing to fall back on,
 * so its own failure fails the load (the service would otherwise settle for an empty catalogue).
 */
@Injectable()
export class EnglishFallbackStrategy implements TranslocoFallbackStrategy {
  getNextLangs(failedLang: string): string[] {
    return failedLang === DEFAULT_LANGUAGE ? [] : [DEFAULT_LANGUAGE];
  }
}
