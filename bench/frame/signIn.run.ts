// Prints how long a sign-in takes in the page, from the button to the sale screen, and how long
// one PIN hash takes there on its own. Not a test: nothing is asserted about speed.
import { afterAll, beforeAll, it } from 'vitest'
import { startApp, type App } from '../../tests/e2e/support/app'
import { PIN_HASH_ITERATIONS } from '../../ui/src/frame/auth/pinHash'

const ROUNDS = 10
let app: App

beforeAll(async () => {
  app = await startApp()
  const page = app.page
  await page.waitForSelector('[data-test="setup-submit"]')
  await page.fill('[name="businessName"]', 'Bench')
  await page.fill('[name="managerName"]', 'Bench')
  await page.fill('[name="username"]', 'bench')
  await page.fill('[name="pin"]', '1234')
  await page.fill('[name="pinConfirmation"]', '1234')
  await page.click('[data-test="setup-submit"]')
  await page.waitForSelector('[data-test="sign-out"]')
})
afterAll(() => app?.stop())

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

it('sign-in time', async () => {
  const page = app.page
  const times: number[] = []
  for (let i = 0; i < ROUNDS; i++) {
    await page.click('[data-test="sign-out"]')
    await page.waitForSelector('[data-test="login-submit"]')
    await page.fill('[name="username"]', 'bench')
    await page.fill('[name="pin"]', '1234')
    const started = await page.evaluate(() => performance.now())
    await page.click('[data-test="login-submit"]')
    await page.waitForSelector('[data-test="sign-out"]')
    times.push((await page.evaluate(() => performance.now())) - started)
  }
  const hashMs = await page.evaluate(async (iterations) => {
    const key = await crypto.subtle.importKey('raw', new TextEncoder().encode('1234'), 'PBKDF2', false, ['deriveBits'])
    const t = performance.now()
    await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: new Uint8Array(16), iterations }, key, 256)
    return performance.now() - t
  }, PIN_HASH_ITERATIONS)
  console.log(`sign-in: median ${median(times).toFixed(0)} ms, worst ${Math.max(...times).toFixed(0)} ms over ${ROUNDS}`)
  console.log(`one PBKDF2-SHA-256 hash at ${PIN_HASH_ITERATIONS} iterations: ${hashMs.toFixed(0)} ms`)
})
