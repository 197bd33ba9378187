// Stand-in: replaced when identity, session and support land.
import { EnvironmentProviders, makeEnvironmentProviders } from '@angular/core';

export function provideSupportMode(): EnvironmentProviders {
  return makeEnvironmentProviders([]);
}
