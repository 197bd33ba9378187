import { inject } from '@angular/core';

import { AppPlatform, appPlatformToken } from './app-platform.token';

/** Variant factories by platform; `default` serves every platform without an entry. */
export type PlatformVariants<T> = Partial<Record<AppPlatform | 'default', () => T>>;

/**
 * A provider factory that picks the variant for the running platform. Provided application-wide,
 * it runs once, on first use, so every caller gets the same instance.
 */
export function createPlatformVariant<T>(variants: PlatformVariants<T>): () => T {
  return () => {
    const platform = inject(appPlatformToken);
    const create = variants[platform] ?? variants.default;
    if (!create) {
      throw new Error(`No variant for platform ${platform}`);
    }
    return create();
  };
}
