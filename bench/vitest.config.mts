import { fileURLToPath } from 'node:url'
import { defineConfig } from 'vitest/config'

// Page-side benchmarks (bench/page.sh NAME): Node clients of the real program or headless Chromium.
export default defineConfig({
  test: {
    environment: 'node',
    root: fileURLToPath(new URL('..', import.meta.url)),
    include: [`bench/${process.env.BENCH ?? '*'}/*.run.ts`],
    testTimeout: 600_000,
    hookTimeout: 300_000,
  },
})
