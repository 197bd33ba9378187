import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    server: {
      deps: {
        // Ionic's standalone build uses directory imports that Node's ESM loader refuses;
        // inlining lets Vite resolve them.
        inline: [/@ionic/, /ionicons/, /@stencil/],
      },
    },
  },
});
