// The return and debit-note dialogs opened from the sale screen of the real program, printing to
// a private CUPS queue: sell 3, return 2 of them and see the toast and the receipt job, issue a
// debit note with an increase and see its job, then, with automatic printing on and no printer
// name, confirm twice and find each document stored once and its dialog closed; the documents
// then show on the sales, returns and debit-note pages. Both dialogs are pictured in both
// languages at 1366×768 and 1024×768.
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { openRoute, pictures as picturesAt } from './documents/documentsApp'
import { jobToPbm } from './printing/printingPage'
import { screenshotDir } from './support/screenshots'
import { QUEUE, signInAgain, startSaleScreenApp, type SaleScreenApp } from './pos/saleScreenApp'

// GS v 0: the raster picture every receipt job carries.
const RASTER_PICTURE = Buffer.from([0x1d, 0x76, 0x30])

let fx: SaleScreenApp
let page: Page

const count = async (table: string) => Number((await fx.sql<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table}`))[0].n)
const setSetting = (key: string, value: string) =>
  fx.run(
    `INSERT INTO app_settings (key, value, created_at, updated_at) VALUES (?, ?, 'now', 'now')
     ON CONFLICT (key) DO UPDATE SET value = excluded.value`,
    [key, value],
  )

const pictures = (name: string) => picturesAt(page, name, true)
// The printed receipt as a picture beside the screenshots, for a person to look at.
function keepReceipt(name: string, job: Buffer): void {
  mkdirSync(screenshotDir, { recursive: true })
  writeFileSync(join(screenshotDir, `${name}.pbm`), jobToPbm(job))
}

type Kind = 'return' | 'debit'
async function openFromSaleScreen(kind: Kind): Promise<void> {
  await page.click(kind === 'return' ? '[data-test="sale-return"]' : '[data-test="debit-note"]')
  await page.waitForSelector(`[data-test="${kind}-sale"]`)
}
async function pickFirstSale(kind: Kind): Promise<void> {
  await page.click(`[data-test="${kind}-select"]`)
  await page.waitForSelector(`[data-test="${kind}-lines"]`)
}
const closed = (kind: Kind) => page.waitForSelector(`[data-test="${kind}-dialog"]`, { state: 'detached' })
async function fillDebitLine(quantity: string, increase: string, reason: string): Promise<void> {
  const [quantityField, increaseField] = await page.$$('[data-test="debit-line"] [data-test="stepper-input"]')
  await quantityField.fill(quantity)
  await increaseField.fill(increase)
  await page.fill('[data-test="debit-reason"]', reason)
}

beforeAll(async () => {
  fx = await startSaleScreenApp()
  page = fx.app.page
  // The catalogue went in after the screen loaded.
  await signInAgain(page)
  await page.waitForSelector('[data-product="101"]')

  // Three teas at 10.00, VAT included, paid in cash.
  await page.fill('[data-test="product-search"]', 'TEA')
  await page.press('[data-test="product-search"]', 'Enter')
  await page.click('[data-test="keypad"] [data-key="3"]')
  await page.click('[data-test="keypad"] [data-key="ok"]')
  await page.click('[data-test="complete-sale"]')
  await page.click('[data-test="payment-confirm"]')
  await page.waitForSelector('[data-test="payment-dialog"]', { state: 'detached' })
  expect(await count('sales')).toBe(1)

  await fx.run(
    `INSERT INTO shifts (id, user_id, warehouse_id, opened_at, status, created_at, updated_at)
     VALUES ('shift-1', 1, 1, '2026-01-05T08:00:00.000Z', 'open', 'now', 'now')`,
  )
  await setSetting('printer_name', QUEUE)
  await setSetting('printer_auto_print', '1')
})
afterAll(() => fx?.stop())

describe('the return and debit-note dialogs from the sale screen', () => {
  it('"مرتجع": 2 of 3 back, the refund on the open shift, the toast and the receipt job in the queue', async () => {
    await openFromSaleScreen('return')
    await pictures('return-dialog-list')
    await pickFirstSale('return')
    await page.click('[data-test="stepper-plus"]')
    await page.click('[data-test="stepper-plus"]')
    // What the customer paid for two of them, VAT included.
    expect(await page.textContent('[data-test="return-total"]')).toBe('20.00 ر.س')
    await page.fill('[data-test="return-note"]', 'تالف')
    await pictures('return-dialog-step')

    await page.click('[data-test="return-confirm"]')
    await closed('return')
    expect((await page.textContent('[data-test="sale-toast"]'))?.trim()).toBe('تم إنشاء المرتجع RET-000001 بنجاح')
    await expect.poll(() => fx.jobs.length, { timeout: 20_000 }).toBe(1)
    expect(fx.jobs[0].includes(RASTER_PICTURE)).toBe(true)
    keepReceipt('return-receipt', fx.jobs[0])
    expect(await fx.sql('SELECT quantity, subtotal FROM sale_return_items')).toEqual([{ quantity: 2, subtotal: 20 }])
    expect(await fx.sql('SELECT reference_no, grand_total FROM credit_notes')).toEqual([{ reference_no: 'CRN-000001', grand_total: 20 }])
    expect(await fx.sql('SELECT type, amount, shift_id FROM cash_movements')).toEqual([{ type: 'refund', amount: 20, shift_id: 'shift-1' }])
    expect(await fx.sql('SELECT quantity FROM product_warehouses WHERE product_id = 101')).toEqual([{ quantity: 19 }])
  })

  it('"إشعار مدين": 1 × 5.00 more at 15 %, collected in cash on the open shift and printed', async () => {
    await openFromSaleScreen('debit')
    await pictures('debit-dialog-list')
    await pickFirstSale('debit')
    await fillDebitLine('1', '5', 'فرق سعر')
    expect(await page.textContent('[data-test="debit-total"]')).toBe('5.75 ر.س')
    await pictures('debit-dialog-step')

    await page.click('[data-test="debit-confirm"]')
    await closed('debit')
    await expect.poll(() => fx.jobs.length, { timeout: 20_000 }).toBe(2)
    expect(fx.jobs[1].includes(RASTER_PICTURE)).toBe(true)
    keepReceipt('debit-note-receipt', fx.jobs[1])
    expect(await fx.sql('SELECT reference_no, grand_total, payment_method FROM debit_notes')).toEqual([
      { reference_no: 'DBN-000001', grand_total: 5.75, payment_method: 'cash' },
    ])
    expect(await fx.sql("SELECT amount FROM cash_movements WHERE type = 'sale'")).toEqual([{ amount: 5.75 }])
  })

  it('with automatic printing on and no printer name, a double confirm stores each document once and closes', async () => {
    await setSetting('printer_name', '')
    await openFromSaleScreen('return')
    await pickFirstSale('return')
    await page.click('[data-test="stepper-plus"]')
    await page.dblclick('[data-test="return-confirm"]')
    await closed('return')
    expect((await page.textContent('[data-test="sale-toast"]'))?.trim()).toBe('تم إنشاء المرتجع RET-000002 بنجاح')

    await openFromSaleScreen('debit')
    await pickFirstSale('debit')
    await fillDebitLine('1', '2', 'تصحيح')
    await page.dblclick('[data-test="debit-confirm"]')
    await closed('debit')

    expect([await count('sale_returns'), await count('credit_notes'), await count('debit_notes')]).toEqual([2, 2, 2])
    // The spooler has no printer of the default name: nothing more reached the queue.
    expect(fx.jobs).toHaveLength(2)
  })

  it('the documents made here show on the sales, returns and debit-note pages, and their searches narrow them', async () => {
    const listed = (attr: string) => page.$$eval(`[${attr}]`, (rows, a) => rows.map((r) => r.getAttribute(a)), attr)
    await openRoute(page, '/returns', '[data-test="returns-table"]')
    expect(await listed('data-return')).toEqual(['RET-000002', 'RET-000001'])
    await page.fill('[data-test="returns-search"]', 'crn-000001')
    await page.waitForFunction(() => document.querySelectorAll('[data-return]').length === 1)
    expect(await listed('data-return')).toEqual(['RET-000001'])

    await openRoute(page, '/debit-notes', '[data-test="debit-notes-table"]')
    expect(await listed('data-note')).toEqual(['DBN-000002', 'DBN-000001'])
    await page.fill('[data-test="debit-notes-search"]', 'فرق')
    await page.waitForFunction(() => document.querySelectorAll('[data-note]').length === 1)
    expect(await listed('data-note')).toEqual(['DBN-000001'])

    await openRoute(page, '/sales', '[data-test="sales-table"]')
    expect(await page.textContent('[data-test="sale-documents"]')).toBe(
      'RET-000002RET-000001CRN-000002CRN-000001DBN-000002DBN-000001',
    )
  })
})
