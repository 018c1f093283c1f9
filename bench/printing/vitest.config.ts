// Page benchmarks of receipt printing: cd ui && npx vitest run --config ../bench/printing/vitest.config.ts
// (no imports here: the page's packages resolve from ui/ and tests/, not from bench/).
export default {
  test: {
    root: new URL('../..', import.meta.url).pathname,
    include: ['bench/printing/*.bench.ts'],
    environment: 'node',
    globals: true,
    testTimeout: 180000,
    hookTimeout: 120000,
  },
}
