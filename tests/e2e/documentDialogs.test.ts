// The return and debit-note dialogs against the real program in loopback mode, printing to a
// private CUPS queue: return 2 of 3 and see the receipt job in the queue, issue a debit note with
// an increase and see its job, then, with automatic printing on and no printer name, confirm
// twice and find each document stored once and its dialog closed. The dialogs are opened over
// the sales page from the documents index, as the sale screen opens them. Both dialogs are
// pictured in both languages at 1366×768 and 1024×768.
import { rmSync } from 'node:fs'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { startPrivateCups, type PrivateCups } from './support/privateCups'
import { buildPageWith, routePage } from './documents/pageBundle'
import { openRoute, pictures, startSetUp, type DocumentsApp } from './documents/documentsApp'
import type { DialogKind } from '../../ui/tests/documents/browser/pageWithDialogs'

const QUEUE = 'receipt80'
// GS v 0: the raster picture every receipt job carries.
const RASTER_PICTURE = Buffer.from([0x1d, 0x76, 0x30])

let cups: PrivateCups
let bundle = ''
let d: DocumentsApp
let page: Page

const q = (query: string, values: unknown[] = []) => d.sql(query, values)
const count = async (table: string) => Number((await q(`SELECT COUNT(*) AS n FROM ${table}`))[0].n)
const setSetting = (key: string, value: string) =>
  q(
    `INSERT INTO app_settings (key, value, created_at, updated_at) VALUES (?, ?, 'now', 'now')
     ON CONFLICT (key) DO UPDATE SET value = excluded.value RETURNING 1`,
    [key, value],
  )

async function openDialog(kind: DialogKind): Promise<void> {
  await page.evaluate((k) => window.__dialogsE2e!.open(k), kind)
  await page.waitForSelector(`[data-test="${kind}-sale"]`)
}
async function pickFirstSale(kind: DialogKind): Promise<void> {
  await page.click(`[data-test="${kind}-select"]`)
  await page.waitForSelector(`[data-test="${kind}-lines"]`)
}
async function closedByItself(kind: DialogKind): Promise<void> {
  await page.waitForSelector(`[data-test="${kind}-dialog"]`, { state: 'detached' })
  expect(await page.evaluate(() => window.__dialogsE2e!.shown())).toBeNull()
}
const committed = () =>
  page.evaluate(() => window.__dialogsE2e!.committed) as Promise<
    Array<Record<string, any>>
  >

beforeAll(async () => {
  cups = startPrivateCups([QUEUE])
  bundle = await buildPageWith('tests/documents/browser/pageWithDialogs.ts')
  d = await startSetUp({
    env: { CUPS_SERVER: cups.server },
    dataDir: join(cups.dir, 'data'),
    beforeSetUp: async (app) => {
      await routePage(app.page, app.origin, bundle)
      await app.page.reload()
      await app.page.waitForFunction(() => window.__dialogsE2e !== undefined)
    },
  })
  page = d.page
  await q(`INSERT INTO products (id, name, code, price, payload, updated_at) VALUES (1, 'قهوة', 'COF', 10, '{"type":"standard"}', 'now') RETURNING 1`)
  await q(`INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (1, 1, 100, 'now', 'now') RETURNING 1`)
  await q(`INSERT INTO customers (id, name, phone, payload, updated_at) VALUES (5, 'شركة البحر', '0551234567', '{}', 'now') RETURNING 1`)
  await q(
    `INSERT INTO shifts (id, user_id, warehouse_id, opened_at, status, created_at, updated_at)
     VALUES ('shift-1', 1, 1, '2026-01-05T08:00:00.000Z', 'open', 'now', 'now') RETURNING 1`,
  )
  await setSetting('printer_name', QUEUE)
  await setSetting('printer_auto_print', '1')
  await page.evaluate(() =>
    window.__dialogsE2e!.createLocalSale({
      tenant_id: 'offline',
      domain: 'offline.invalid',
      payload: {
        product_id: [1], qty: [3], net_unit_price: [10], discount: [0], tax_rate: [15], tax: [4.5], subtotal: [30],
        warehouse_id: 1, customer_id: 5, order_type: 'takeaway', total_qty: 3, total_price: 30, grand_total: 34.5,
        paid_amount: 34.5, sale_status: 1, payment_status: 4, payment_mode: 'Cash',
      },
    }),
  )
  // Over a documents page, so no screen's own keys stand between the cashier and the dialog.
  await openRoute(page, '/sales', '[data-test="sales-table"]')
})

afterAll(async () => {
  await d?.app.stop()
  cups?.stop()
  if (bundle) rmSync(bundle, { recursive: true, force: true })
})

describe('the return and debit-note dialogs', () => {
  it('return 2 of 3: the refund goes to the open shift and the receipt job reaches the queue', async () => {
    await openDialog('return')
    expect(await page.textContent('[data-test="return-sale"]')).toContain('شركة البحر')
    await pictures(page, 'return-dialog-list', true)
    await pickFirstSale('return')
    await page.click('[data-test="stepper-plus"]')
    await page.click('[data-test="stepper-plus"]')
    expect(await page.textContent('[data-test="return-total"]')).toBe('23.00 ر.س')
    await page.fill('[data-test="return-note"]', 'تالف')
    await pictures(page, 'return-dialog-step', true)

    await page.click('[data-test="return-confirm"]')
    await closedByItself('return')
    const [done] = await committed()
    expect(done.print_error).toBeNull()
    expect(done.return).toMatchObject({ reference_no: 'RET-000001', credit_note_reference_no: 'CRN-000001', total_amount: 23 })

    const job = await cups.delivered(QUEUE)
    expect(job.includes(RASTER_PICTURE)).toBe(true)
    expect(cups.completedJobs(QUEUE)).toBe(1)
    expect(await q('SELECT quantity FROM sale_return_items')).toEqual([{ quantity: 2 }])
    expect(await q('SELECT type, amount, shift_id FROM cash_movements')).toEqual([{ type: 'refund', amount: 23, shift_id: 'shift-1' }])
    expect(await q('SELECT quantity FROM product_warehouses WHERE product_id = 1')).toEqual([{ quantity: 99 }])
  })

  it('a debit note of 1 × 5.00 at 15 %: collected in cash on the open shift and printed', async () => {
    await openDialog('debit')
    await pictures(page, 'debit-dialog-list', true)
    await pickFirstSale('debit')
    const [quantity, increase] = await page.$$('[data-test="debit-line"] [data-test="stepper-input"]')
    await quantity.fill('1')
    await increase.fill('5')
    await page.fill('[data-test="debit-reason"]', 'فرق سعر')
    expect(await page.textContent('[data-test="debit-total"]')).toBe('5.75 ر.س')
    await pictures(page, 'debit-dialog-step', true)

    await page.click('[data-test="debit-confirm"]')
    await closedByItself('debit')
    expect((await committed())[1]).toMatchObject({ print_error: null, debit_note: { reference_no: 'DBN-000001', grand_total: 5.75 } })
    await cups.delivered(QUEUE)
    expect(cups.completedJobs(QUEUE)).toBe(2)
    expect(await q("SELECT amount FROM cash_movements WHERE type = 'sale'")).toEqual([{ amount: 5.75 }])
  })

  it('with automatic printing on and no printer name, a double confirm stores each document once and closes', async () => {
    await setSetting('printer_name', '')
    await openDialog('return')
    await pickFirstSale('return')
    await page.click('[data-test="stepper-plus"]')
    await page.dblclick('[data-test="return-confirm"]')
    await closedByItself('return')

    await openDialog('debit')
    await pickFirstSale('debit')
    const [quantity, increase] = await page.$$('[data-test="debit-line"] [data-test="stepper-input"]')
    await quantity.fill('1')
    await increase.fill('2')
    await page.fill('[data-test="debit-reason"]', 'تصحيح')
    await page.dblclick('[data-test="debit-confirm"]')
    await closedByItself('debit')

    const [, , storedReturn, storedNote] = await committed()
    // The spooler has no printer of the default name either: the receipt fails, the document stays.
    expect(storedReturn.print_error).toEqual(expect.any(String))
    expect(storedNote.print_error).toEqual(expect.any(String))
    expect([await count('sale_returns'), await count('credit_notes'), await count('debit_notes')]).toEqual([2, 2, 2])
    expect(cups.completedJobs(QUEUE)).toBe(2)
  })

  it('the documents made in the dialogs show on the sales and returns pages', async () => {
    await openRoute(page, '/returns', '[data-test="returns-table"]')
    expect(await page.$$eval('[data-return]', (rows) => rows.map((r) => r.getAttribute('data-return')))).toEqual([
      'RET-000002',
      'RET-000001',
    ])
    await openRoute(page, '/sales', '[data-test="sales-table"]')
    expect(await page.textContent('[data-test="sale-documents"]')).toBe(
      'RET-000002RET-000001CRN-000002CRN-000001DBN-000002DBN-000001',
    )
  })
})
