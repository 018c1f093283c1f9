// The back-office end-to-end tests' start: the real program on a fresh data folder, first-run
// set-up through its own page, and the page left signed in as that administrator. Rows the
// pages only read (products) are written through the page's own SQL bridge.
import type { Page } from 'playwright-core'
import { startApp, type App, type StartOptions } from '../support/app'
import { DATABASE_URL } from '../../../ui/src/data/database'

export const ADMIN = { username: 'admin', pin: '1234' }

/** Starts the program, sets it up with an administrator and waits on the sale screen. */
export async function startSignedIn(options: StartOptions = {}): Promise<App> {
  const app = await startApp(options)
  const { page } = app
  await page.setViewportSize({ width: 1366, height: 768 })
  await page.waitForSelector('[data-test="setup-submit"]')
  await page.fill('[name="businessName"]', 'متجر الورد')
  await page.fill('[name="managerName"]', 'سارة')
  await page.fill('[name="username"]', ADMIN.username)
  await page.fill('[name="pin"]', ADMIN.pin)
  await page.fill('[name="pinConfirmation"]', ADMIN.pin)
  await page.click('[data-test="setup-submit"]')
  await page.waitForFunction(() => location.hash === '#/pos')
  await page.waitForSelector('[data-test="sign-out"]')
  return app
}

/** Switches the interface language with the sidebar's own buttons. */
export async function useLanguage(page: Page, language: 'ar' | 'en'): Promise<void> {
  await page.click(`[data-test="language-switch"] [lang="${language}"]`)
  await page.waitForFunction((lang) => document.documentElement.lang === lang, language)
}

/** Opens a page by its route and waits for its marker. */
export async function openPage(page: Page, path: string, ready: string): Promise<void> {
  await page.evaluate((to) => {
    location.hash = `#${to}`
  }, path)
  await page.waitForSelector(ready)
}

export async function sql(app: App, query: string, values: unknown[] = []): Promise<void> {
  await app.invoke('plugin:sql|execute', { db: DATABASE_URL, query, values })
}

export async function select<T = Record<string, unknown>>(app: App, query: string, values: unknown[] = []): Promise<T[]> {
  return app.invoke<T[]>('plugin:sql|select', { db: DATABASE_URL, query, values })
}

/** A product as the sale screen's quick add stores it, with stock in the main warehouse. */
export async function addProduct(app: App, p: { id: number; name: string; code: string; price: number; stock?: number }): Promise<void> {
  const at = new Date().toISOString()
  const payload = JSON.stringify({ id: p.id, name: p.name, code: p.code, price: p.price, type: 'standard', category_id: 1, unit_id: 1 })
  await sql(app, 'INSERT INTO products (id, name, code, barcode, price, category_id, payload, updated_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?)', [
    p.id, p.name, p.code, p.code, p.price, payload, at,
  ])
  if (p.stock !== undefined) {
    await sql(app, 'INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (?, 1, ?, ?, ?)', [
      p.id, p.stock, at, at,
    ])
  }
}
