import { fileURLToPath } from 'node:url'
import { defineConfig } from 'vitest/config'

// The sign-in benchmark: the real program in its loopback mode, driven by headless Chromium.
export default defineConfig({
  test: {
    environment: 'node',
    root: fileURLToPath(new URL('../..', import.meta.url)),
    include: ['bench/frame/*.run.ts'],
    testTimeout: 600_000,
    hookTimeout: 300_000,
  },
})
