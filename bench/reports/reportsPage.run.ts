// The reports page over 200,000 sales with 1,000,000 sale lines (a year of a busy shop, with
// returns, debit notes, purchases and expenses), in the real program and headless Chromium: the
// time from choosing a preset to its figures shown. Printed, not asserted; the goal is under
// 0.5 s a preset.
import Database from 'better-sqlite3'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, it } from 'vitest'
import { startApp, type App } from '../../tests/e2e/support/app'
import { addSignedInUser, createSchema } from '../support/seededFolder'

const SALES = 200_000
const LINES_PER_SALE = 5
const PRODUCTS = 500
const DAYS = 365
const ROUNDS = 5
const GOAL_MS = 500
const PRESETS = ['today', 'yesterday', 'week', 'month'] as const

const dataDir = mkdtempSync(join(tmpdir(), 'zelvora-bench-reports-'))
let app: App

function seed(): void {
  const db = new Database(join(dataDir, 'zelvora_pos_offline_v2.db'))
  const end = Date.now()
  const step = (DAYS * 86_400_000) / SALES
  // newest sale a minute ago, the oldest a year back
  const at = (i: number) => new Date(end - 60_000 - (SALES - i) * step).toISOString()
  const product = db.prepare('INSERT INTO products (id, name, code, price, payload, updated_at) VALUES (?, ?, ?, ?, ?, ?)')
  const stock = db.prepare('INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (?, 1, ?, ?, ?)')
  const sale = db.prepare(
    `INSERT INTO sales (id, tenant_id, domain, warehouse_id, total_qty, total_price, grand_total, paid_amount,
       payment_mode, payment_status, sale_status, payload, sync_status, created_at, updated_at)
     VALUES (?, 'offline', 'offline.invalid', 1, 5, ?, ?, ?, ?, 4, 1, ?, 'synced', ?, ?)`,
  )
  const line = db.prepare(
    `INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, subtotal, payload, created_at)
     VALUES (?, ?, 1, ?, ?, ?, ?)`,
  )
  const ret = db.prepare(
    `INSERT INTO sale_returns (id, reference_no, sale_id, warehouse_id, total_amount, refund_amount, created_at, updated_at)
     VALUES (?, ?, ?, 1, 11.5, 11.5, ?, ?)`,
  )
  const debit = db.prepare(
    `INSERT INTO debit_notes (id, reference_no, sale_id, subtotal, tax_total, grand_total, payment_method, reason, created_at, updated_at)
     VALUES (?, ?, ?, 10, 1.5, 11.5, 'cash', 'فرق سعر', ?, ?)`,
  )
  const purchase = db.prepare(
    `INSERT INTO purchases (id, reference_no, warehouse_id, invoice_date, grand_total, created_at, updated_at)
     VALUES (?, ?, 1, ?, 800, ?, ?)`,
  )
  const expense = db.prepare(
    `INSERT INTO expenses (id, reference_no, category, amount, expense_date, created_at, updated_at)
     VALUES (?, ?, 'rent', 150, ?, ?, ?)`,
  )
  db.transaction(() => {
    for (let p = 1; p <= PRODUCTS; p++) {
      product.run(p, `منتج ${p}`, `P${p}`, 5 + (p % 40), JSON.stringify({ id: p, name: `منتج ${p}` }), 'now')
      stock.run(p, p % 50, 'now', 'now')
    }
    for (let i = 1; i <= SALES; i++) {
      const mode = i % 3 === 0 ? 'Credit Card' : i % 5 === 0 ? 'mada' : 'Cash'
      const lines = Array.from({ length: LINES_PER_SALE }, (_, k) => 1 + ((i * 7 + k * 13) % PRODUCTS))
      const total = lines.reduce((sum, p) => sum + 5 + (p % 40), 0)
      const payload = { reference_no: `INV-${String(i).padStart(6, '0')}`, product_id: lines, payment_mode: mode, grand_total: total * 1.15 }
      const when = at(i)
      sale.run(`sale-${i}`, total, total * 1.15, total * 1.15, mode, JSON.stringify(payload), when, when)
      for (const p of lines) line.run(`sale-${i}`, p, 5 + (p % 40), 5 + (p % 40), JSON.stringify({ product_name: `منتج ${p}` }), when)
      if (i % 10 === 0) ret.run(`ret-${i}`, `RET-${i}`, `sale-${i}`, when, when)
      if (i % 40 === 0) debit.run(`dbn-${i}`, `DBN-${i}`, `sale-${i}`, when, when)
      if (i % 200 === 0) purchase.run(`pur-${i}`, `PUR-${i}`, i % 400 === 0 ? when.slice(0, 10) : null, when, when)
      if (i % 500 === 0) expense.run(`exp-${i}`, `EXP-${i}`, when.slice(0, 10), when, when)
    }
    addSignedInUser(db)
  })()
  db.close()
}

beforeAll(async () => {
  await createSchema(dataDir)
  const seeded = Date.now()
  seed()
  console.log(`seeded ${SALES} sales with ${SALES * LINES_PER_SALE} lines over ${DAYS} days in ${Date.now() - seeded} ms`)
  app = await startApp({ dataDir })
  await app.page.setViewportSize({ width: 1366, height: 768 })
  await app.page.waitForSelector('[data-test="sign-out"]')
})
afterAll(async () => {
  await app?.stop()
  rmSync(dataDir, { recursive: true, force: true })
})

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

it('the reports page over 200,000 sales and 1,000,000 lines', async () => {
  const page = app.page
  await page.evaluate(() => {
    location.hash = '#/reports'
  })
  await page.waitForSelector('[data-test="reports-page"][aria-busy="false"] [data-card="netSales"]', { timeout: 120_000 })
  const times = new Map<string, number[]>(PRESETS.map((p) => [p, []]))
  for (let round = 0; round < ROUNDS; round++) {
    for (const preset of PRESETS) {
      // From the click to the page no longer busy with its figures drawn.
      const elapsed = await page.evaluate(
        (name) =>
          new Promise<number>((done, fail) => {
            const root = document.querySelector('[data-test="reports-page"]')!
            const started = performance.now()
            let seenBusy = false
            // a load quicker than a frame still passes through busy: watch the attribute itself
            const watch = new MutationObserver(() => {
              if (root.getAttribute('aria-busy') === 'true') seenBusy = true
            })
            watch.observe(root, { attributes: true, attributeFilter: ['aria-busy'] })
            const check = () => {
              const busy = root.getAttribute('aria-busy') === 'true'
              if (busy) seenBusy = true
              if (seenBusy && !busy && root.querySelector('[data-card="netSales"] [data-test="card-value"]')) {
                watch.disconnect()
                requestAnimationFrame(() => done(performance.now() - started))
                return
              }
              if (performance.now() - started > 60_000) fail(new Error('the figures never came'))
              else requestAnimationFrame(check)
            }
            document.querySelector<HTMLButtonElement>(`[data-preset="${name}"]`)!.click()
            check()
          }),
        preset,
      )
      times.get(preset)!.push(elapsed)
    }
  }
  for (const [preset, values] of times) {
    console.log(
      `${preset.padEnd(9)} figures shown: median ${median(values).toFixed(0)} ms, worst ${Math.max(...values).toFixed(0)} ms ` +
        `(goal under ${GOAL_MS} ms) over ${ROUNDS} choices`,
    )
  }
  const shown = await page.textContent('[data-card="invoiceCount"] [data-test="card-value"]')
  console.log(`invoices of this month as shown: ${shown?.trim()}`)
  const errors = app.consoleLines.filter((line) => line.startsWith('error:'))
  if (errors.length > 0) throw new Error(`the page reported errors:\n${errors.join('\n')}`)
})
