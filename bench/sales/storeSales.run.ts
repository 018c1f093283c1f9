// Stores 1,000 sales of 5 lines each into a database of 20,000 products, through the real page
// services and the real loopback bridge, and prints the time and the statements per sale beside
// its floor, taken between the sales in the same run: one bridge call that commits one row (one
// call and one commit, what a sale cannot go below). Goal: 4 ms median. Printed, not asserted.
import { afterAll, beforeAll, expect, test } from 'vitest'
import { getDatabase, initializeDatabase, sqlStatement, writeAllOrNothing } from '../../ui/src/data'
import { resetDatabaseHandleForTests } from '../../ui/src/data/database'
import { assignCategoryToStation, createKitchenStation } from '../../ui/src/kitchen'
import { createLocalSale, type SalePayload } from '../../ui/src/pos'
import { installFakeShell } from '../../ui/tests/support/fakeShell'
import { countCalls, type CallCounts } from '../support/callCounter'
import { startLoopbackShell, type BenchShell } from '../support/loopbackShell'

const PRODUCTS = 20_000
const CATEGORIES = 20
const KITCHEN_CATEGORIES = 4 // one product in five goes to the kitchen
const SALES = 1_000
const LINES = 5
const GOAL_MS = 4
const WAREHOUSE = 1

let shell: BenchShell
let counts: CallCounts

// The real program when ZELVORA_BIN names it; otherwise the page tests' in-process shell over
// better-sqlite3, which measures the page side only.
async function startShell(): Promise<BenchShell> {
  Object.assign(globalThis, { window: globalThis })
  const binary = process.env.ZELVORA_BIN
  if (binary) return startLoopbackShell(binary)
  const fake = installFakeShell()
  return { label: 'in-process fake shell (no bridge, no native plugin)', stop: async () => fake.dispose() }
}

// A fixed-seed generator, so that every run sells the same carts.
function seededRandom(seed: number): () => number {
  let s = seed >>> 0
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0
    return s / 2 ** 32
  }
}

async function seedCatalogue(): Promise<void> {
  const at = new Date().toISOString()
  const categories = Array.from({ length: CATEGORIES }, (_, i) =>
    sqlStatement('INSERT INTO categories (id, name, payload, updated_at) VALUES (?, ?, ?, ?)', [
      100 + i, `Category ${i}`, JSON.stringify({ id: 100 + i, name: `Category ${i}` }), at,
    ]),
  )
  await writeAllOrNothing(categories)
  const station = await createKitchenStation({ name: 'Kitchen' })
  for (let i = 0; i < KITCHEN_CATEGORIES; i++) await assignCategoryToStation(100 + i, station.id)

  const chunk = 1_000
  for (let first = 1; first <= PRODUCTS; first += chunk) {
    const statements = []
    for (let id = first; id < first + chunk && id <= PRODUCTS; id++) {
      const category = 100 + (id % CATEGORIES)
      const payload = {
        id, name: `Product ${id}`, code: `P${id}`, price: 5 + (id % 50), category_id: category,
        type: 'standard', tax_rate: 15, warehouses: [{ warehouse_id: WAREHOUSE, qty: 1_000_000 }],
      }
      statements.push(
        sqlStatement(
          `INSERT INTO products (id, name, code, barcode, price, category_id, payload, updated_at)
           VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
          [id, payload.name, payload.code, `628${id}`, payload.price, category, JSON.stringify(payload), at],
        ),
        sqlStatement(
          `INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)
           VALUES (?, ?, ?, ?, ?)`,
          [id, WAREHOUSE, 1_000_000, at, at],
        ),
      )
    }
    await writeAllOrNothing(statements)
  }
}

function cart(random: () => number): SalePayload {
  const ids = new Set<number>()
  while (ids.size < LINES) ids.add(1 + Math.floor(random() * PRODUCTS))
  const productIds = [...ids]
  const qty = productIds.map(() => 1 + Math.floor(random() * 3))
  const price = productIds.map((id) => 5 + (id % 50))
  const subtotal = productIds.map((_, i) => qty[i] * price[i])
  const tax = subtotal.map((s) => Math.round(s * 15) / 100)
  const total = subtotal.reduce((a, b) => a + b, 0)
  const grand = total + tax.reduce((a, b) => a + b, 0)
  return {
    product_id: productIds, qty, net_unit_price: price, discount: productIds.map(() => 0),
    tax_rate: productIds.map(() => 15), tax, subtotal, sale_unit: productIds.map(() => 'pcs'),
    product_code: productIds.map((id) => `P${id}`), product_batch_id: productIds.map(() => null),
    imei_number: productIds.map(() => ''), item_notes: productIds.map(() => null),
    warehouse_id: WAREHOUSE, customer_id: null, order_type: 'takeaway', table_name: null,
    guest_count: null, total_qty: qty.reduce((a, b) => a + b, 0), total_discount: 0,
    sale_discount_type: 'fixed', sale_discount_value: 0, total_price: total, grand_total: grand,
    paid_amount: grand, sale_status: 1, payment_status: 4, payment_mode: 'Cash', payment_note: '',
    gift_card_id: null, gift_card_code: null,
  }
}

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)]
}

beforeAll(async () => {
  shell = await startShell()
  counts = countCalls(window.__ZELVORA__!)
  console.info(`measuring through: ${shell.label}`)
  resetDatabaseHandleForTests()
  await initializeDatabase()
  const started = performance.now()
  await seedCatalogue()
  await (await getDatabase()).execute('CREATE TABLE bench_floor (id INTEGER PRIMARY KEY, v TEXT)')
  console.info(`seeded ${PRODUCTS} products in ${(performance.now() - started).toFixed(0)} ms`)
})

afterAll(async () => {
  await shell?.stop()
})

test(`store ${SALES} sales of ${LINES} lines`, async () => {
  // Sales log every step; the console would cost more than the sale.
  const log = console.log
  console.log = () => {}
  const random = seededRandom(20260301)
  const db = await getDatabase()
  const times: number[] = []
  const floors: number[] = []
  const bareCalls: number[] = []
  let calls = 0
  let statements = 0
  try {
    for (let i = 0; i < SALES; i++) {
      const payload = cart(random)
      const before = { ...counts }
      const started = performance.now()
      await createLocalSale({ tenant_id: 'bench', domain: 'bench.local', payload })
      times.push(performance.now() - started)
      calls += counts.calls - before.calls
      statements += counts.statements - before.statements
      const floorStarted = performance.now()
      await writeAllOrNothing([sqlStatement('INSERT INTO bench_floor (v) VALUES (?)', ['x'])])
      floors.push(performance.now() - floorStarted)
      const callStarted = performance.now()
      await db.select('SELECT 1')
      bareCalls.push(performance.now() - callStarted)
    }
  } finally {
    console.log = log
  }
  calls /= SALES
  statements /= SALES
  const floor = percentile([...floors].sort((a, b) => a - b), 50)
  const bareCall = percentile([...bareCalls].sort((a, b) => a - b), 50)
  const sorted = [...times].sort((a, b) => a - b)
  const median = percentile(sorted, 50)
  const p99 = percentile(sorted, 99)
  const mean = times.reduce((a, b) => a + b, 0) / SALES

  const [stored] = await db.select<{ sales: number; items: number; kitchen: number }>(
    `SELECT (SELECT COUNT(*) FROM sales) AS sales, (SELECT COUNT(*) FROM sale_items) AS items,
            (SELECT COUNT(*) FROM kitchen_orders) AS kitchen`,
  )
  console.info(
    [
      `sales stored: ${stored.sales} (${stored.items} lines, ${stored.kitchen} kitchen orders)`,
      `per sale: median ${median.toFixed(2)} ms, p99 ${p99.toFixed(2)} ms, mean ${mean.toFixed(2)} ms, max ${sorted[SALES - 1].toFixed(2)} ms`,
      `per sale: ${calls.toFixed(2)} bridge calls, ${statements.toFixed(2)} SQL statements`,
      `floor (one call committing one row): median ${floor.toFixed(2)} ms; sale / floor ${(median / floor).toFixed(2)}x`,
      `one call (SELECT 1): median ${bareCall.toFixed(2)} ms`,
      `goal ${GOAL_MS} ms median per sale: ${median <= GOAL_MS ? 'met' : 'MISSED'}`,
    ].join('\n'),
  )
  expect(stored).toMatchObject({ sales: SALES, items: SALES * LINES })
})
