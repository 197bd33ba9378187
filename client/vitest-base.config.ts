import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    // A zone east of UTC with daylight saving, so that local-time faults show on any machine;
    // a test that needs another zone sets its own.
    env: { TZ: 'Europe/Berlin' },
    // On a loaded or two-core machine a page test's many turns can outlast the 5 s default.
    testTimeout: 30_000,
    // Each file in a fresh module graph: a timer, fake clock or global a file leaves behind then
    // cannot reach the next file that happens to share its worker.
    isolate: true,
    server: {
      deps: {
        // Ionic's standalone build uses directory imports that Node's ESM loader refuses;
        // inlining lets Vite resolve them.
        inline: [/@ionic/, /ionicons/, /@stencil/],
      },
    },
  },
});
