import { fileURLToPath } from 'node:url'
import { defineConfig } from 'vitest/config'

// The sale-storing benchmark: a Node client of the real program's loopback bridge.
export default defineConfig({
  test: {
    environment: 'node',
    root: fileURLToPath(new URL('../..', import.meta.url)),
    include: ['bench/sales/*.run.ts'],
    testTimeout: 600_000,
    hookTimeout: 300_000,
  },
})
