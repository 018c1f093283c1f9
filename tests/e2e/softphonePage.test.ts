// The softphone page against the real program and a sipp PBX on loopback: a line is added and
// registered, a call is placed and ended, a call from sipp rings over the sale screen and is
// answered, and the overlay's test call shows its badge. The typed password goes to the engine
// and nowhere the program keeps or prints anything.
import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import type { ChildProcess } from 'node:child_process'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import type { App } from './support/app'
import { screenshotBothLanguages } from './support/screenshots'
import { openPage, startSignedIn } from './backoffice/session'
import { exitOf, freeMediaPort, freeUdpPort, startCaller, startPbx, untilHeld } from './support/sipp'

const PASSWORD = 's3cret-pw'

let app: App
let page: Page
let pbx: ChildProcess
let pbxPort: number
let enginePort: number

const line = () => page.locator('[data-line]').first()
const inLine = (test: string) => line().locator(`[data-test="${test}"]`)
const overlay = () => page.locator('[data-test="incoming-call"]')

beforeAll(async () => {
  pbxPort = await freeUdpPort()
  pbx = startPbx(pbxPort, await freeMediaPort())
  enginePort = await freeUdpPort()
  app = await startSignedIn({ env: { ZELVORA_SIP_BIND: `127.0.0.1:${enginePort}`, ZELVORA_AUDIO: 'test' } })
  page = app.page
  await untilHeld(pbxPort)
})
afterAll(async () => {
  await app?.invoke('softphone_stop').catch(() => undefined)
  await app?.stop()
  pbx?.kill()
})

describe('the softphone page', () => {
  it('adds a line, registers it, places and ends a call', async () => {
    await openPage(page, '/settings/softphone', '[data-test="lines-empty"]')
    await screenshotBothLanguages(page, 'softphone-empty')

    await page.fill('[name="name"]', 'خط الاستقبال')
    await page.fill('[name="number"]', '201')
    await page.fill('[name="host"]', '127.0.0.1')
    await page.fill('[name="port"]', String(pbxPort))
    await page.fill('[name="username"]', 'alice')
    await page.fill('[name="password"]', PASSWORD)
    await page.click('[data-test="add-line-submit"]')
    await line().waitFor()
    await expect.poll(() => inLine('line-badge').textContent()).toBe('جاهز للاتصال')
    await screenshotBothLanguages(page, 'softphone-line')

    await inLine('line-connect').click()
    await expect.poll(() => inLine('line-badge').textContent(), { timeout: 15_000 }).toBe('متصل')
    await expect.poll(() => page.textContent('[data-test="engine-badge"]')).toContain('جاهز')
    await screenshotBothLanguages(page, 'softphone-registered')

    // Every label the call block shows, in order, as the page changes it.
    await page.evaluate(() => {
      const seen: string[] = []
      ;(window as unknown as { callLabels: string[] }).callLabels = seen
      new MutationObserver(() => {
        const label = document.querySelector('[data-test="call-label"]')?.textContent?.trim()
        if (label && seen[seen.length - 1] !== label) seen.push(label)
      }).observe(document.body, { subtree: true, childList: true, characterData: true })
    })
    await inLine('line-destination').fill(`desk@127.0.0.1:${pbxPort}`)
    await inLine('line-destination').press('Enter')
    await inLine('call-media').waitFor({ timeout: 10_000 })
    await expect.poll(() => inLine('call-label').textContent()).toBe('المكالمة متصلة')
    await screenshotBothLanguages(page, 'softphone-call')

    await inLine('line-hang-up').click()
    await expect.poll(() => inLine('call-label').textContent(), { timeout: 10_000 }).toBe('انتهت المكالمة')
    expect(await inLine('call-sip-status').textContent()).toContain('SIP: 200')
    const labels = await page.evaluate(() => (window as unknown as { callLabels: string[] }).callLabels)
    expect(labels[0]).toBe('جاري الاتصال')
    expect(labels.slice(-2)).toEqual(['المكالمة متصلة', 'انتهت المكالمة'])
    await screenshotBothLanguages(page, 'softphone-call-ended')
  })

  it('raises the overlay for a call from sipp over the sale screen, and answers it', async () => {
    await openPage(page, '/pos', '[data-test="sign-out"]')
    const caller = await startCaller('uac_answered.xml', 'alice', enginePort)
    try {
      await overlay().waitFor({ timeout: 15_000 })
      expect(await overlay().locator('[data-test="incoming-caller"]').textContent()).toBe('0551234567')
      expect(await overlay().locator('[data-test="incoming-caller-full"]').textContent()).toContain('"Front Desk" <sip:0551234567@127.0.0.1')
      expect(await overlay().locator('[data-test="incoming-line"]').textContent()).toContain('alice')
      await screenshotBothLanguages(page, 'incoming-call')
      await page.setViewportSize({ width: 1024, height: 768 })
      await screenshotBothLanguages(page, 'incoming-call-1024')
      await page.setViewportSize({ width: 1366, height: 768 })
      await overlay().locator('[data-test="incoming-answer"]').click()
      await overlay().waitFor({ state: 'detached' })
      // The caller gets its 200, talks, and hangs up: its scenario passes only if we answered.
      expect(await exitOf(caller)).toBe(0)
    } finally {
      caller.kill()
    }
  })

  it('shows a test call with its badge, and the stop clears the line', async () => {
    await openPage(page, '/settings/softphone', '[data-line]')
    await inLine('line-test-overlay').click()
    await overlay().waitFor()
    expect(await overlay().locator('[data-test="incoming-test"]').textContent()).toBe('مكالمة تجريبية')
    expect(await overlay().locator('[data-test="incoming-caller"]').textContent()).toBe('0551234567')
    await screenshotBothLanguages(page, 'incoming-test-call')
    await overlay().locator('[data-test="incoming-reject"]').click()
    await overlay().waitFor({ state: 'detached' })

    await page.click('[data-test="engine-stop"]')
    await expect.poll(() => page.textContent('[data-test="engine-badge"]')).toContain('متوقف')
    expect(await inLine('line-badge').textContent()).toBe('جاهز للاتصال')
    await screenshotBothLanguages(page, 'softphone-stopped')
  })

  it('kept the password out of the database, local storage, the console and the output', async () => {
    const files = readdirSync(app.dataDir, { recursive: true, withFileTypes: true }).filter((f) => f.isFile())
    for (const file of files) {
      expect(readFileSync(join(file.parentPath, file.name)).includes(PASSWORD), file.name).toBe(false)
    }
    expect(await page.evaluate(() => JSON.stringify({ ...localStorage }))).not.toContain(PASSWORD)
    expect(app.consoleLines.join('\n')).not.toContain(PASSWORD)
    expect(app.output).not.toContain(PASSWORD)
  })
})
