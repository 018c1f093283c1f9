import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'

// Unit and service tests: happy-dom for the page globals, a real SQLite behind the fake shell.
export default defineConfig({
  plugins: [vue()],
  test: {
    environment: 'happy-dom',
    include: ['tests/**/*.test.ts'],
    exclude: ['tests/e2e/**', 'node_modules/**'],
    setupFiles: ['tests/support/catalogues.ts'],
    testTimeout: 20000,
  },
})
