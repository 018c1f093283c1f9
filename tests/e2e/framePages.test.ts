// The frame's own pages and dialogs in the real program, in Arabic and English, at the size a
// cashier's screen has: pictures under build/screenshots/ for a person to look at.
import { createServer } from 'node:net'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { startApp, type App } from './support/app'
import { screenshot, screenshotBothLanguages } from './support/screenshots'

let app: App
let page: Page

// A loopback port nobody listens on: the maker's web API is unreachable, as without a network.
function closedPort(): Promise<number> {
  return new Promise((resolve) => {
    const server = createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number }
      server.close(() => resolve(port))
    })
  })
}

beforeAll(async () => {
  app = await startApp({ env: { ZELVORA_SERVER_API_BASE: `http://127.0.0.1:${await closedPort()}/api` } })
  page = app.page
  await page.setViewportSize({ width: 1024, height: 768 })
})
afterAll(() => app?.stop())

const go = async (hash: string, ready: string) => {
  await page.evaluate((h) => {
    window.location.hash = h
  }, hash)
  await page.waitForSelector(ready)
}

describe('frame pages', () => {
  it('first-run set-up', async () => {
    await page.waitForSelector('[data-test="setup-submit"]')
    await page.click('[data-test="setup-submit"]')
    await page.waitForSelector('[data-test="setup-error"]')
    await screenshot(page, 'page-setup-ar')
    await page.fill('[name="businessName"]', 'مطعم النخيل')
    await page.fill('[name="managerName"]', 'سارة')
    await page.fill('[name="username"]', 'Admin1')
    await page.fill('[name="pin"]', '1234')
    await page.fill('[name="pinConfirmation"]', '1234')
    await page.click('[data-test="setup-submit"]')
    await page.waitForSelector('[data-nav="admin"]')
  })

  it('users page and its dialogs', async () => {
    await go('#/users', '[data-test="users-table"]')
    await screenshotBothLanguages(page, 'page-users')
    await page.click('[data-test="add-user"]')
    await page.click('[data-test="save-user"]')
    await page.waitForSelector('[data-test="user-dialog-error"]')
    await screenshotBothLanguages(page, 'dialog-user-add')
    await page.keyboard.press('Escape')
    await page.waitForSelector('[data-test="user-dialog"]', { state: 'detached' })
    await page.click('[data-test="users-table"] [data-test="edit-user"]')
    await page.waitForSelector('[data-test="user-dialog"]')
    await screenshot(page, 'dialog-user-edit-ar')
    await page.click('[data-test="user-dialog"] button.z-btn-secondary')
    await page.waitForSelector('[data-test="user-dialog"]', { state: 'detached' })
  })

  it('settings page with the ZATCA section', async () => {
    await go('#/settings', '[data-test="settings-save"]')
    await screenshotBothLanguages(page, 'page-settings')
    await screenshot(page, 'page-settings-full-ar', { fullPage: true })
  })

  it('keeps the settings result where it belongs, brings it into view, and does not move the form', async () => {
    await go('#/settings', '[data-test="settings-save"]')
    const form = '[data-test="settings-page"] > .z-card'
    const formTop = () => page.$eval(form, (el) => el.getBoundingClientRect().top + window.scrollY)
    const before = await formTop()
    await page.click('[data-test="settings-save"]')
    const banner = await page.waitForSelector('[data-test="settings-success"]')
    await page.waitForSelector('[data-test="settings-save"]:not([disabled])')
    expect(await formTop()).toBe(before)
    const box = await banner.boundingBox()
    expect(box!.y).toBeGreaterThanOrEqual(0)
    expect(box!.y + box!.height).toBeLessThanOrEqual(768)
    const between = await page.$eval(form, (card) => {
      const header = document.querySelector('[data-test="settings-page"] .z-page-header')!
      const line = document.querySelector('[data-test="settings-success"]')!
      const follows = (a: Node, b: Node) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0
      return follows(header, line) && follows(line, card)
    })
    expect(between).toBe(true)
    await screenshot(page, 'page-settings-saved-ar')
  })

  it('writes the connectivity notice in its own direction on an English page', async () => {
    const identity = ['business_name', 'tax_number', 'commercial_registration', 'business_address', 'building_number',
      'plot_identification', 'district', 'city', 'postal_code']
    for (const field of identity) await page.fill(`[name="zatca_${field}"]`, '1234')
    await page.fill('[name="zatca_otp"]', '123456')
    await page.click('[data-test="zatca-register"]')
    await page.waitForSelector('[data-test="connectivity-notice"]')
    await page.click('[data-test="language-switch"] [lang="en"]')
    await page.waitForFunction(() => document.documentElement.lang === 'en')
    const line = '[data-test="connectivity-notice"] .shell-notice-text > span'
    expect(await page.textContent(line)).toBe('تسجيل جهاز ZATCA يحتاج إلى اتصال بالإنترنت.')
    expect(await page.$eval(line, (el) => getComputedStyle(el).direction)).toBe('rtl')
    await page.evaluate(() => window.scrollTo(0, 0))
    await screenshot(page, 'notice-connectivity-en')
    await page.click('[data-test="language-switch"] [lang="ar"]')
    await page.click('[data-test="connectivity-notice"] button')
  })

  it('at the window size of 800x600 opens the menu with every entry reachable and nothing over it', async () => {
    await page.setViewportSize({ width: 800, height: 600 })
    await go('#/users', '[data-test="users-table"]')
    expect(await page.getAttribute('[data-test="sidebar-open"]', 'title')).toBeNull()
    await page.click('[data-test="sidebar-open"]')
    // The menu slides in: look at it once it has stopped moving.
    await page.waitForFunction(() => {
      const menu = document.querySelector('.sb-mobile-open')
      return menu !== null && menu.getAnimations().length === 0 && getComputedStyle(menu).transform === 'none'
    })
    await screenshot(page, 'menu-narrow-ar')
    const nav = '.sb-mobile-open .sb-nav'
    expect(await page.$eval(nav, (el) => el.scrollHeight > el.clientHeight)).toBe(true)
    const keys = await page.$$eval(`${nav} > [data-nav], ${nav} > .sb-admin > [data-nav]`, (items) => items.map((i) => i.getAttribute('data-nav')))
    expect(keys).toHaveLength(17)
    for (const key of keys) {
      const hit = await page.$eval(`${nav} [data-nav="${key}"]`, (entry) => {
        entry.scrollIntoView({ block: 'nearest' })
        const box = entry.getBoundingClientRect()
        const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)
        return box.bottom <= window.innerHeight && top !== null && entry.contains(top)
      })
      expect(hit, key!).toBe(true)
    }
    await screenshot(page, 'menu-narrow-scrolled-ar')
    await page.click('[data-test="sidebar-backdrop"]', { position: { x: 100, y: 300 } })
    await page.setViewportSize({ width: 1024, height: 768 })
  })

  it('backup page with one backup in the history', async () => {
    await go('#/backup', '[data-test="backup-page"]')
    await page.click('[data-test="create-backup"]')
    await page.waitForSelector('[data-test="backup-history"] [data-backup]')
    await screenshotBothLanguages(page, 'page-backup')
  })

  it('sign-in page and the PIN reset dialog', async () => {
    await page.click('[data-test="sign-out"]')
    await page.waitForSelector('[data-test="forgot-pin"]')
    await screenshot(page, 'page-sign-in-ar')
    await page.click('[data-test="forgot-pin"]')
    await page.waitForSelector('[data-test="pin-reset-dialog"]')
    await page.click('[data-test="reset-submit"]')
    await page.waitForSelector('[data-test="reset-error"]')
    await screenshot(page, 'dialog-pin-reset-ar')
    expect(await page.isVisible('[data-test="pin-reset-dialog"]')).toBe(true)
  })
})
