// The kitchen display with 300 active orders of 5 items each, in the real program and headless
// Chromium at 1366x768. Prints the median and 99th percentile of one refresh (the query through
// the bridge, the list merged and the cards patched, up to the next drawn frame):
//   nothing changed since the last refresh,
//   one item moved (the usual poll in a working kitchen),
//   every order changed (each card drawn again);
// and the longest task the page's thread ran meanwhile (polls and clock ticks included), which
// bounds how long a tap on the screen can wait.
// Goal: all well under the 2-second poll. Printed, not asserted.
import { afterAll, beforeAll, it } from 'vitest'
import type { Page } from 'playwright-core'
import type { App } from '../../tests/e2e/support/app'
import { openPage, sql, startSignedIn } from '../../tests/e2e/backoffice/session'

const ORDERS = 300
const ITEMS = 5
const ROUNDS = 40

let app: App
let page: Page

async function seed(): Promise<void> {
  const at = new Date(Date.now() - 12 * 60_000).toISOString()
  await sql(app, `INSERT INTO kitchen_stations (id, name, code, is_active, sort_order, created_at, updated_at)
    VALUES ('kst_grill', 'الشواية', 'GRILL', 1, 1, ?, ?), ('kst_bar', 'المشروبات', 'BAR', 1, 2, ?, ?)`, [at, at, at, at])
  const products = `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${ITEMS})`
  await sql(app, `${products}
    INSERT INTO products (id, name, code, price, category_id, payload, updated_at)
    SELECT 500 + i, 'صنف المطبخ ' || i, 'KD' || i, 10, 1, '{}', ? FROM n`, [at])
  const orders = `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${ORDERS})`
  await sql(app, `${orders}
    INSERT INTO sales (id, tenant_id, domain, warehouse_id, payload, created_at, updated_at)
    SELECT 'sale_' || i, 'offline', 'offline.invalid', 1, '{}', ?, ? FROM n`, [at, at])
  await sql(app, `${orders}
    INSERT INTO kitchen_orders (id, sale_id, reference_no, order_type, status, table_name, notes, created_at, updated_at)
    SELECT 'kord_' || i, 'sale_' || i, '#' || printf('%03d', i), CASE i % 3 WHEN 0 THEN 'dine_in' WHEN 1 THEN 'takeaway' ELSE 'delivery' END,
      'pending', CASE i % 3 WHEN 0 THEN 'T' || (i % 20) END, CASE i % 3 WHEN 0 THEN 'Guests: 2' END,
      strftime('%Y-%m-%dT%H:%M:%fZ', ?, '+' || i || ' seconds'), ? FROM n`, [at, at])
  await sql(app, `${orders}, m(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM m WHERE j < ${ITEMS})
    INSERT INTO kitchen_order_items (id, kitchen_order_id, product_id, product_name, category_id, kitchen_station_id, quantity, status, created_at, updated_at)
    SELECT 'kitem_' || i || '_' || j, 'kord_' || i, 500 + j, 'صنف المطبخ ' || j, 1, CASE j % 2 WHEN 0 THEN 'kst_bar' ELSE 'kst_grill' END,
      j, 'pending', o.created_at, o.created_at
    FROM n JOIN m JOIN kitchen_orders o ON o.id = 'kord_' || i`)
}

function stats(label: string, values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b)
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)]
  return `${label}: median ${at(0.5).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms, best ${sorted[0].toFixed(1)} ms over ${values.length}`
}

// The refresh button's click until it is enabled again (the load done and the cards patched),
// then the next frame, so style and layout of the patched cards are counted too.
function refresh(): Promise<number> {
  return page.evaluate(async () => {
    const button = document.querySelector<HTMLButtonElement>('[data-test="kitchen-refresh"]')!
    const started = performance.now()
    button.click()
    await new Promise<void>((resolve) => {
      const check = () => (button.disabled ? requestAnimationFrame(check) : resolve())
      requestAnimationFrame(check)
    })
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))
    return performance.now() - started
  })
}

beforeAll(async () => {
  app = await startSignedIn()
  page = app.page
  await seed()
  await openPage(page, '/kitchen', `[data-test="kitchen-order"][data-order="#${String(ORDERS).padStart(3, '0')}"]`)
})
afterAll(() => app?.stop())

it('kitchen display refresh with 300 orders of 5 items', async () => {
  const cards = await page.locator('[data-test="kitchen-order"]').count()
  await page.evaluate(() => {
    const longest = { ms: 0, count: 0 }
    Object.assign(window, { longest })
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        longest.count++
        longest.ms = Math.max(longest.ms, entry.duration)
      }
    }).observe({ type: 'longtask' })
  })
  const unchanged: number[] = []
  const oneMoved: number[] = []
  const allChanged: number[] = []
  for (let round = 0; round < ROUNDS; round++) {
    unchanged.push(await refresh())
    const order = 1 + (round % ORDERS)
    await sql(app, `UPDATE kitchen_order_items SET status = CASE status WHEN 'pending' THEN 'preparing' ELSE 'pending' END WHERE id = ?`, [
      `kitem_${order}_1`,
    ])
    oneMoved.push(await refresh())
    await sql(app, 'UPDATE kitchen_orders SET updated_at = ?', [new Date().toISOString() + round])
    allChanged.push(await refresh())
  }
  console.log(`${cards} cards on screen`)
  console.log(stats('refresh, nothing changed', unchanged))
  console.log(stats('refresh, one item moved', oneMoved))
  console.log(stats('refresh, every order changed', allChanged))
  const longest = await page.evaluate(() => (window as unknown as { longest: { ms: number; count: number } }).longest)
  console.log(`longest task on the page's thread: ${longest.ms.toFixed(1)} ms (${longest.count} tasks over 50 ms)`)
})
