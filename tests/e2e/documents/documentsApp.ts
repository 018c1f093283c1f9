// The start of the documents end-to-end tests: the real program on a fresh data folder, set up
// through its own first-run page, with a sale, a return with its credit note and a debit note
// written through the page's SQL bridge as the services store them.
import type { Page } from 'playwright-core'
import { screenshotBothLanguages } from '../support/screenshots'
import { startApp, type App } from '../support/app'
import { DATABASE_URL } from '../../../ui/src/data/database'

export interface DocumentsApp {
  app: App
  page: Page
  sql<T = Record<string, unknown>>(query: string, values?: unknown[]): Promise<T[]>
}

export async function startSetUp(): Promise<DocumentsApp> {
  const app = await startApp()
  const page = app.page
  await page.setViewportSize({ width: 1366, height: 768 })
  await page.waitForSelector('[data-test="setup-submit"]')
  await page.fill('[name="businessName"]', 'متجر الورد')
  await page.fill('[name="managerName"]', 'سارة')
  await page.fill('[name="username"]', 'admin')
  await page.fill('[name="pin"]', '1234')
  await page.fill('[name="pinConfirmation"]', '1234')
  await page.click('[data-test="setup-submit"]')
  await page.waitForFunction(() => location.hash === '#/pos')
  await page.waitForSelector('[data-test="sign-out"]')
  const sql = <T>(query: string, values: unknown[] = []) =>
    app.invoke<T[]>('plugin:sql|select', { db: DATABASE_URL, query, values })
  return { app, page, sql }
}

/** Pictures in both languages at 1366×768 and, for what a cashier uses, at 1024×768 too. */
export async function pictures(page: Page, name: string, cashierWidth: boolean): Promise<void> {
  await screenshotBothLanguages(page, name)
  if (!cashierWidth) return
  await page.setViewportSize({ width: 1024, height: 768 })
  await screenshotBothLanguages(page, `${name}-1024`)
  await page.setViewportSize({ width: 1366, height: 768 })
}

/** Opens a page by its route and waits for `ready`. */
export async function openRoute(page: Page, path: string, ready: string): Promise<void> {
  await page.evaluate((to) => {
    location.hash = `#${to}`
  }, path)
  await page.waitForSelector(ready)
}

/** Sale INV-000001 (2 × قهوة at 10.00 + 15 %), return RET-000001 of one with CRN-000001, debit note DBN-000001. */
export async function seedDocuments(d: DocumentsApp): Promise<void> {
  const at = (minutes: number) => new Date(Date.UTC(2026, 0, 5, 9, minutes)).toISOString()
  const q = (query: string, values: unknown[]) => d.sql(`${query} RETURNING 1`, values)
  await q(`INSERT INTO products (id, name, code, price, payload, updated_at) VALUES (1, 'قهوة', 'COF', 10, '{"type":"standard"}', ?)`, [at(0)])
  await q(`INSERT INTO customers (id, name, phone, payload, updated_at) VALUES (5, 'شركة البحر', '0551234567', '{}', ?)`, [at(0)])
  const payload = JSON.stringify({
    reference_no: 'INV-000001', customer: { name: 'شركة البحر', phone: '0551234567' }, customer_id: 5, payment_mode: 'Cash',
  })
  await q(
    `INSERT INTO sales (id, tenant_id, domain, warehouse_id, customer_id, total_qty, total_price, grand_total, paid_amount,
       payment_mode, payment_status, sale_status, payload, sync_status, created_at, updated_at)
     VALUES ('sale-1', 'offline', 'offline.invalid', 1, 5, 2, 20, 23, 23, 'Cash', 4, 1, ?, 'synced', ?, ?)`,
    [payload, at(1), at(1)],
  )
  await q(
    `INSERT INTO sale_items (id, sale_id, product_id, quantity, unit_price, subtotal, payload, created_at)
     VALUES (1, 'sale-1', 1, 2, 10, 20, '{"qty":2,"net_unit_price":10,"subtotal":20,"tax_rate":15,"tax":3}', ?)`,
    [at(1)],
  )
  await q(
    `INSERT INTO sale_returns (id, reference_no, sale_id, warehouse_id, total_amount, refund_amount, reason, created_at, updated_at)
     VALUES ('ret-1', 'RET-000001', 'sale-1', 1, 11.5, 11.5, 'تالف', ?, ?)`,
    [at(2), at(2)],
  )
  await q(
    `INSERT INTO sale_return_items (return_id, sale_item_id, product_id, quantity, unit_price, tax_amount, subtotal, created_at)
     VALUES ('ret-1', 1, 1, 1, 10, 1.5, 11.5, ?)`,
    [at(2)],
  )
  await q(
    `INSERT INTO credit_notes (id, reference_no, sale_return_id, sale_id, subtotal, tax_total, grand_total, reason, created_at, updated_at)
     VALUES ('crn-1', 'CRN-000001', 'ret-1', 'sale-1', 10, 1.5, 11.5, 'تالف', ?, ?)`,
    [at(2), at(2)],
  )
  await q(
    `INSERT INTO debit_notes (id, reference_no, sale_id, subtotal, tax_total, grand_total, payment_method, reason, created_at, updated_at)
     VALUES ('dbn-1', 'DBN-000001', 'sale-1', 10, 1.5, 11.5, 'cash', 'فرق سعر', ?, ?)`,
    [at(3), at(3)],
  )
  await q(
    `INSERT INTO debit_note_items (debit_note_id, sale_item_id, product_id, quantity, unit_price, tax_rate, subtotal, tax_amount, total, created_at)
     VALUES ('dbn-1', 1, 1, 2, 5, 15, 10, 1.5, 11.5, ?)`,
    [at(3)],
  )
}
