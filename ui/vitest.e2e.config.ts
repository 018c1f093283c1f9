import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'

// End-to-end tests: the real binary in its loopback mode, driven by Chromium through Playwright.
// Tests call services through subsystem index files, some of which also load a dialog lazily.
export default defineConfig({
  plugins: [vue()],
  test: {
    environment: 'node',
    root: '..',
    include: ['tests/e2e/**/*.test.ts'],
    testTimeout: 60000,
    hookTimeout: 60000,
    fileParallelism: false,
  },
})
