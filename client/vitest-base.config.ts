import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    // A zone east of UTC with daylight saving, so that local-time faults show on any machine;
    // a test that needs another zone sets its own.
    env: { TZ: 'Europe/Berlin' },
    server: {
      deps: {
        // Ionic's standalone build uses directory imports that Node's ESM loader refuses;
        // inlining lets Vite resolve them.
        inline: [/@ionic/, /ionicons/, /@stencil/],
      },
    },
  },
});
