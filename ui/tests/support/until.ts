// The one condition wait of the component tests.
import { flushPromises } from '@vue/test-utils'
import { vi } from 'vitest'

/**
 * Waits until `check` holds (the fake shell answers asynchronously). The wait ends as soon as it
 * holds; the bound only names the check that never came true. It is wide because a loaded machine
 * compiles a page on first use, and hashes a PIN, many times slower than an idle one.
 */
export async function until(check: () => boolean, timeout = 15_000): Promise<void> {
  await vi.waitFor(
    async () => {
      await flushPromises()
      if (!check()) throw new Error('not yet')
    },
    { timeout },
  )
}
