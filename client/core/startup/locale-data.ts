import { registerLocaleData } from '@angular/common';
import localeDe from '@angular/common/locales/de';
import localeDeExtra from '@angular/common/locales/extra/de';
import localeGsw from '@angular/common/locales/extra/gsw';
import localeGswData from '@angular/common/locales/gsw';

/** Number and date formats for German and Swiss German. */
export function registerClientLocales(): void {
  registerLocaleData(localeDe, 'de-DE', localeDeExtra);
  registerLocaleData(localeGswData, 'gsw', localeGsw);
}
