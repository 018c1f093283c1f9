// The kitchen in the real program: two categories mapped to two stations on the settings page, a
// dine-in sale on the sale screen with a line for each and one unmapped line, and the display
// following the order as its items are made ready and served; pictures of both pages and the
// delete question in both languages.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import type { App } from './support/app'
import { screenshotBothLanguages } from './support/screenshots'
import { openPage, select, sql, startSignedIn } from './backoffice/session'

let app: App
let page: Page

const CATEGORIES = [
  { id: 2, name: 'مشروبات ساخنة' },
  { id: 3, name: 'مشاوي' },
  { id: 4, name: 'حلويات' },
]
const PRODUCTS = [
  { id: 201, name: 'شاي بالنعناع', category: 2, price: 8 },
  { id: 202, name: 'شيش طاووق', category: 3, price: 32 },
  { id: 203, name: 'ماء معدني', category: 1, price: 2 },
]

async function seedCatalogue(): Promise<void> {
  const at = new Date().toISOString()
  for (const c of CATEGORIES) {
    await sql(app, 'INSERT INTO categories (id, name, payload, updated_at) VALUES (?, ?, ?, ?)', [c.id, c.name, JSON.stringify(c), at])
  }
  for (const p of PRODUCTS) {
    const payload = JSON.stringify({ id: p.id, name: p.name, code: `K${p.id}`, price: p.price, type: 'standard', category_id: p.category, unit_id: 1 })
    await sql(app, 'INSERT INTO products (id, name, code, price, category_id, payload, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)', [
      p.id, p.name, `K${p.id}`, p.price, p.category, payload, at,
    ])
    await sql(app, 'INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (?, 1, 50, ?, ?)', [p.id, at, at])
  }
}

const order = () => page.locator('[data-test="kitchen-order"][data-order="#001"]')
const orderStatus = () => order().getAttribute('data-status')
const item = (name: string) => order().locator(`[data-test="kitchen-item"][data-item="${name}"]`)
const shownOrders = () => page.locator('[data-test="kitchen-order"]').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-order')))

async function addStation(name: string, code: string, sortOrder: string): Promise<void> {
  await page.fill('[data-test="station-form"] [name="name"]', name)
  await page.fill('[data-test="station-form"] [name="code"]', code)
  await page.fill('[data-test="station-form"] [name="sort_order"]', sortOrder)
  await page.click('[data-test="station-submit"]')
  await page.waitForSelector(`[data-test="stations-list"] [data-station="${name}"]`)
}

async function mapCategory(categoryId: number, stationName: string): Promise<void> {
  const row = page.locator(`[data-test="category-map"] tr[data-category="${categoryId}"]`)
  await row.locator('[data-test="station-choice"]').selectOption({ label: stationName })
  await row.locator('[data-test="current-station"]', { hasText: stationName }).waitFor()
}

/** Chooses a filter and waits until the display shows what it loaded for it. */
async function filter(name: 'station' | 'status', value: string): Promise<void> {
  await page.selectOption(`[data-test="${name}-filter"]`, value)
  await page.waitForSelector('[data-test="kitchen-refresh"]:not([disabled])')
}

beforeAll(async () => {
  app = await startSignedIn()
  page = app.page
  await seedCatalogue()
})
afterAll(() => app?.stop())

describe('the kitchen', () => {
  it('maps two categories to two stations on the settings page', async () => {
    await openPage(page, '/settings/kitchen', '[data-test="category-map"]')
    expect(await page.getAttribute('[data-test="kitchen-settings"]', 'dir')).toBe('rtl')
    await page.waitForSelector('[data-test="no-stations"]')
    await screenshotBothLanguages(page, 'kitchen-settings-empty', { fullPage: true })

    await addStation('المشروبات', 'BAR', '1')
    await addStation('الشواية', 'GRILL', '2')
    await addStation('الحلويات', 'SWEET', '3')
    await mapCategory(2, 'المشروبات')
    await mapCategory(3, 'الشواية')
    const summary = await page
      .locator('[data-test^="summary-"] strong')
      .evaluateAll((cells) => cells.map((c) => c.textContent?.trim()))
    // Categories: the seeded general one, and the three above; two of them mapped.
    expect(summary).toEqual(['3', '3', '2', '2'])
    await screenshotBothLanguages(page, 'kitchen-settings', { fullPage: true })

    await page.click('[data-test="stations-list"] [data-station="الحلويات"] [data-test="delete-station"]')
    await page.waitForSelector('[data-test="delete-station-dialog"]')
    await screenshotBothLanguages(page, 'kitchen-settings-delete')
    await page.click('[data-test="confirm-accept"]')
    await page.waitForSelector('[data-test="stations-list"] [data-station="الحلويات"]', { state: 'detached' })
    expect(await page.textContent('[data-test="kitchen-settings-success"]')).toContain('تم حذف محطة المطبخ')
  })

  it('shows a dine-in sale within 3 seconds with its items at their stations, and follows it to served', async () => {
    await openPage(page, '/kitchen', '[data-test="kitchen-empty"]')
    await screenshotBothLanguages(page, 'kitchen-display-empty')

    await openPage(page, '/pos', '[data-product="203"]')
    await page.click('[data-order-type="dine_in"]')
    await page.fill('[data-test="table-name"]', 'T5')
    for (const p of PRODUCTS) await page.click(`[data-product="${p.id}"]`)
    await page.click('[data-test="complete-sale"]')
    await page.waitForSelector('[data-test="payment-dialog"]')
    await page.click('[data-test="payment-confirm"]')
    await page.waitForSelector('[data-test="sale-toast"]')

    await openPage(page, '/kitchen', '[data-test="kitchen-orders"]')
    await order().waitFor({ timeout: 3000 })
    const items = await order()
      .locator('[data-test="kitchen-item"]')
      .evaluateAll((rows) => rows.map((r) => [r.getAttribute('data-item'), r.querySelector('[data-test="item-station"]')?.textContent?.trim()]))
    expect(items).toEqual([
      ['شاي بالنعناع', 'المشروبات'],
      ['شيش طاووق', 'الشواية'],
    ])
    expect(await order().locator('.kd-tag').allTextContents()).toEqual(expect.arrayContaining(['طاولة: T5']))
    expect(await orderStatus()).toBe('pending')
    for (const size of [
      { width: 1366, height: 768 },
      { width: 1024, height: 768 },
    ]) {
      await page.setViewportSize(size)
      await screenshotBothLanguages(page, `kitchen-display-${size.width}`)
    }
    await page.setViewportSize({ width: 1366, height: 768 })

    // One station's filter shows its own item only.
    const stations = await select<{ id: string; name: string }>(app, 'SELECT id, name FROM kitchen_stations')
    const grill = stations.find((s) => s.name === 'الشواية')!.id
    await filter('station', grill)
    expect(await order().locator('[data-test="kitchen-item"]').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-item')))).toEqual([
      'شيش طاووق',
    ])
    await filter('station', '')

    await item('شاي بالنعناع').locator('[data-move="ready"]').click()
    await item('شاي بالنعناع').locator('[data-test="item-status"]', { hasText: 'جاهز' }).waitFor()
    expect(await orderStatus()).toBe('preparing')
    expect(await page.textContent('[data-test="count-preparing"] strong')).toBe('1')

    await item('شيش طاووق').locator('[data-move="start"]').click()
    await item('شيش طاووق').locator('[data-move="ready"]').click()
    await page.waitForSelector('[data-test="kitchen-order"][data-order="#001"][data-status="ready"]')
    await filter('status', 'pending')
    expect(await shownOrders()).toEqual([])
    await filter('status', 'ready')
    expect(await shownOrders()).toEqual(['#001'])
    await screenshotBothLanguages(page, 'kitchen-display-ready')

    // One item served by itself: the other is still only ready, so the order stays ready.
    await item('شاي بالنعناع').locator('[data-move="served"]').click()
    await item('شاي بالنعناع').locator('[data-test="item-status"]', { hasText: 'تم' }).waitFor()
    expect(await orderStatus()).toBe('ready')
    expect(await item('شاي بالنعناع').locator('[data-move]').count()).toBe(0)

    await order().locator('[data-order-move="served"]').click()
    await page.waitForSelector('[data-test="kitchen-empty"]')
    await filter('status', 'served')
    expect(await shownOrders()).toEqual(['#001'])
    expect(await order().locator('[data-order-move]').count()).toBe(0)
    expect(await order().locator('[data-test="item-status"]').allTextContents()).toEqual(['تم', 'تم'])
    const stored = await select<{ status: string; completed_at: string | null }>(app, 'SELECT status, completed_at FROM kitchen_orders')
    expect(stored).toEqual([{ status: 'served', completed_at: expect.any(String) }])
    await screenshotBothLanguages(page, 'kitchen-display-served')
  })
})
