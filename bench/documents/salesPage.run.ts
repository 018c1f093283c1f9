// The sales page over 200,000 sales with 20,000 returns (each with its credit note) and 5,000
// debit notes, in the real program and headless Chromium: the time from opening the page to
// its first rows on screen, and until every sale is read. Printed, not asserted; the goal is
// first rows under a second, and never a failure for the number of sales.
import Database from 'better-sqlite3'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, it } from 'vitest'
import { startApp, type App } from '../../tests/e2e/support/app'
import { addSignedInUser, createSchema } from '../support/seededFolder'

const SALES = 200_000
const RETURNS = 20_000
const DEBIT_NOTES = 5_000
const ROUNDS = 5
const GOAL_MS = 1_000

const dataDir = mkdtempSync(join(tmpdir(), 'zelvora-bench-sales-'))
let app: App

function seed(): void {
  const db = new Database(join(dataDir, 'zelvora_pos_offline_v2.db'))
  const start = Date.UTC(2023, 0, 1)
  const at = (i: number) => new Date(start + i * 60_000).toISOString()
  const sale = db.prepare(
    `INSERT INTO sales (id, tenant_id, domain, warehouse_id, customer_id, total_qty, total_price, grand_total, paid_amount,
       payment_mode, payment_status, sale_status, payload, sync_status, created_at, updated_at)
     VALUES (?, 'offline', 'offline.invalid', 1, NULL, 2, 20, 23, ?, ?, 4, 1, ?, 'synced', ?, ?)`,
  )
  const ret = db.prepare(
    `INSERT INTO sale_returns (id, reference_no, sale_id, warehouse_id, total_amount, refund_amount, created_at, updated_at)
     VALUES (?, ?, ?, 1, 11.5, 11.5, ?, ?)`,
  )
  const credit = db.prepare(
    `INSERT INTO credit_notes (id, reference_no, sale_return_id, sale_id, subtotal, tax_total, grand_total, created_at, updated_at)
     VALUES (?, ?, ?, ?, 10, 1.5, 11.5, ?, ?)`,
  )
  const debit = db.prepare(
    `INSERT INTO debit_notes (id, reference_no, sale_id, subtotal, tax_total, grand_total, payment_method, reason, created_at, updated_at)
     VALUES (?, ?, ?, 10, 1.5, 11.5, 'cash', 'فرق سعر', ?, ?)`,
  )
  db.transaction(() => {
    for (let i = 1; i <= SALES; i++) {
      const mode = i % 3 === 0 ? 'Credit Card' : 'Cash'
      const payload = {
        reference_no: `INV-${String(i).padStart(6, '0')}`, product_id: [1, 2], qty: [1, 1], net_unit_price: [10, 10],
        tax_rate: [15, 15], tax: [1.5, 1.5], subtotal: [10, 10], payment_mode: mode, grand_total: 23,
        customer: i % 4 === 0 ? { name: `عميل ${i}`, phone: `05${String(i).padStart(8, '0')}` } : undefined,
      }
      sale.run(`sale-${i}`, i % 7 === 0 ? 10 : 23, mode, JSON.stringify(payload), at(i), at(i))
    }
    for (let r = 1; r <= RETURNS; r++) {
      const saleId = `sale-${r * 10}`
      ret.run(`ret-${r}`, `RET-${String(r).padStart(6, '0')}`, saleId, at(r * 10 + 1), at(r * 10 + 1))
      credit.run(`crn-${r}`, `CRN-${String(r).padStart(6, '0')}`, `ret-${r}`, saleId, at(r * 10 + 1), at(r * 10 + 1))
    }
    for (let n = 1; n <= DEBIT_NOTES; n++) {
      debit.run(`dbn-${n}`, `DBN-${String(n).padStart(6, '0')}`, `sale-${n * 40}`, at(n * 40 + 2), at(n * 40 + 2))
    }
    addSignedInUser(db)
  })()
  db.close()
}

beforeAll(async () => {
  await createSchema(dataDir)
  const seeded = Date.now()
  seed()
  console.log(`seeded ${SALES} sales, ${RETURNS} returns and credit notes, ${DEBIT_NOTES} debit notes in ${Date.now() - seeded} ms`)
  app = await startApp({ dataDir })
  await app.page.setViewportSize({ width: 1366, height: 768 })
  await app.page.waitForSelector('[data-test="sign-out"]')
})
afterAll(async () => {
  await app?.stop()
  rmSync(dataDir, { recursive: true, force: true })
})

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

it('the sales page over 200,000 sales', async () => {
  const page = app.page
  const first: number[] = []
  const all: number[] = []
  for (let round = 0; round < ROUNDS; round++) {
    await page.evaluate(() => {
      location.hash = '#/pos'
    })
    await page.waitForFunction(() => !document.querySelector('[data-test="sales-page"]'))
    const started = await page.evaluate(() => {
      const t = performance.now()
      location.hash = '#/sales'
      return t
    })
    await page.waitForSelector('[data-sale]')
    first.push((await page.evaluate(() => performance.now())) - started)
    await page.waitForFunction(
      (count) => document.querySelector('[data-test="sales-count"]')?.textContent?.replace(/\D/g, '') === String(count),
      SALES,
      { timeout: 120_000 },
    )
    await page.waitForSelector('[data-test="sales-loading-more"]', { state: 'detached', timeout: 120_000 })
    all.push((await page.evaluate(() => performance.now())) - started)
  }
  const badges = await page.$$eval('[data-test="sale-documents"]', (els) => els.length)
  console.log(
    `first rows shown: median ${median(first).toFixed(0)} ms, worst ${Math.max(...first).toFixed(0)} ms ` +
      `(goal under ${GOAL_MS} ms) over ${ROUNDS} opens`,
  )
  console.log(`every sale read: median ${median(all).toFixed(0)} ms, worst ${Math.max(...all).toFixed(0)} ms`)
  console.log(`rows with document badges among those drawn: ${badges}`)
  const errors = app.consoleLines.filter((line) => line.startsWith('error:'))
  if (errors.length > 0) throw new Error(`the page reported errors:\n${errors.join('\n')}`)
})
