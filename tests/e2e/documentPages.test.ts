// The sales, returns and debit-note pages against the real program in loopback mode: after a
// sale, a return and a debit note each page shows its rows and its search narrows them, the
// details windows open, and a cashier asking for the debit notes lands on the sale screen.
// Every page and window is pictured in both languages, at 1366×768 and (pages a cashier uses)
// 1024×768.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { openRoute, pictures as picturesAt, seedDocuments, startSetUp, type DocumentsApp } from './documents/documentsApp'

let d: DocumentsApp
let page: Page

const rows = (attr: string) => page.$$eval(`[${attr}]`, (els, a) => els.map((el) => el.getAttribute(a)), attr)
async function searchFor(prefix: string, text: string): Promise<void> {
  await page.fill(`[data-test="${prefix}-search"]`, text)
}
const pictures = (name: string, cashierWidth: boolean) => picturesAt(page, name, cashierWidth)

beforeAll(async () => {
  d = await startSetUp()
  page = d.page
  await seedDocuments(d)
  // A second sale with nothing against it, paid in part by card.
  await d.sql(
    `INSERT INTO sales (id, tenant_id, domain, warehouse_id, grand_total, paid_amount, payment_mode, payload, created_at, updated_at)
     VALUES ('sale-2', 'offline', 'offline.invalid', 1, 50, 20, 'Credit Card', '{"reference_no":"INV-000002"}', ?, ?) RETURNING 1`,
    [new Date(Date.UTC(2026, 0, 5, 10)).toISOString(), new Date(Date.UTC(2026, 0, 5, 10)).toISOString()],
  )
})
afterAll(() => d?.app.stop())

describe('sales documents pages', () => {
  it('the sales page lists both sales with the documents of the first, and its search narrows them', async () => {
    await openRoute(page, '/sales', '[data-test="sales-table"]')
    expect(await rows('data-sale')).toEqual(['INV-000002', 'INV-000001'])
    const badges = await page.textContent('[data-sale="INV-000001"] [data-test="sale-documents"]')
    expect(badges).toBe('RET-000001CRN-000001DBN-000001')
    expect(await page.textContent('[data-sale="INV-000002"]')).toContain('مدفوعة جزئيًا')
    await pictures('sales', true)
    await searchFor('sales', '0551234')
    await page.waitForFunction(() => document.querySelectorAll('[data-sale]').length === 1)
    expect(await rows('data-sale')).toEqual(['INV-000001'])

    await page.click('[data-test="sale-details-open"]')
    await page.waitForSelector('[data-test="sale-details-lines"]')
    expect(await page.textContent('[data-test="sale-details"]')).toContain('منتج #1')
    await pictures('sale-details', true)
    await page.keyboard.press('Escape')
    await page.waitForSelector('[data-test="sale-details"]', { state: 'detached' })
  })

  it('the returns page lists the return with its credit note, and its search narrows it away', async () => {
    await openRoute(page, '/returns', '[data-test="returns-table"]')
    expect(await rows('data-return')).toEqual(['RET-000001'])
    const row = (await page.textContent('[data-return="RET-000001"]')) ?? ''
    expect(row).toContain('CRN-000001')
    expect(row).toContain('INV-000001')
    await pictures('returns', true)
    await searchFor('returns', 'crn-000009')
    await page.waitForSelector('[data-test="returns-empty"]')
  })

  it('the debit-notes page lists the note with its line count and opens its lines', async () => {
    await openRoute(page, '/debit-notes', '[data-test="debit-notes-table"]')
    expect(await rows('data-note')).toEqual(['DBN-000001'])
    await searchFor('debit-notes', 'فرق')
    expect(await rows('data-note')).toEqual(['DBN-000001'])
    await searchFor('debit-notes', 'INV-000002')
    await page.waitForSelector('[data-test="debit-notes-empty"]')
    await searchFor('debit-notes', '')
    await page.waitForSelector('[data-note="DBN-000001"]')
    await pictures('debit-notes', false)
    await page.click('[data-test="debit-note-view"]')
    await page.waitForSelector('[data-test="debit-note-lines"] tbody tr')
    expect(await page.textContent('[data-test="debit-note-lines"]')).toContain('قهوة')
    await pictures('debit-note-details', false)
    await page.keyboard.press('Escape')
  })

  it('a cashier asking for the debit notes lands on the sale screen', async () => {
    await openRoute(page, '/users', '[data-test="add-user"]')
    await page.click('[data-test="add-user"]')
    await page.fill('[data-test="user-dialog"] [name="name"]', 'خالد')
    await page.fill('[data-test="user-dialog"] [name="username"]', 'khaled')
    await page.fill('[data-test="user-dialog"] [name="pin"]', '5678')
    await page.fill('[data-test="user-dialog"] [name="pin_confirm"]', '5678')
    await page.click('[data-test="save-user"]')
    await page.waitForSelector('[data-user="khaled"]')
    await page.click('[data-test="sign-out"]')
    await page.waitForSelector('[data-test="login-submit"]')
    await page.fill('[name="username"]', 'khaled')
    await page.fill('[name="pin"]', '5678')
    await page.click('[data-test="login-submit"]')
    await page.waitForFunction(() => location.hash === '#/pos')
    await page.evaluate(() => {
      location.hash = '#/debit-notes'
    })
    await page.waitForFunction(() => location.hash === '#/pos')
    await openRoute(page, '/returns', '[data-test="returns-table"]')
  })
})
