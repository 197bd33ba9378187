import { EnvironmentProviders, importProvidersFrom } from '@angular/core';
import { IonicStorageModule } from '@ionic/storage-angular';

/** Ionic Storage with its defaults: localForage over the webview's IndexedDB. */
export function provideKeyValueStorage(): EnvironmentProviders {
  return importProvidersFrom(IonicStorageModule.forRoot());
}
