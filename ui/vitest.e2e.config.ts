import { defineConfig } from 'vitest/config'

// End-to-end tests: the real binary in its loopback mode, driven by Chromium through Playwright.
export default defineConfig({
  test: {
    environment: 'node',
    root: '..',
    include: ['tests/e2e/**/*.test.ts'],
    testTimeout: 60000,
    hookTimeout: 60000,
    fileParallelism: false,
  },
})
