import { defineConfig, mergeConfig } from 'vitest/config';

import base from './vitest-base.config';

// Layout tests run in Chromium; a failure is read from the assertion, not from screenshots
// left in the tree.
export default mergeConfig(base, defineConfig({ test: { browser: { screenshotFailures: false } } }));
