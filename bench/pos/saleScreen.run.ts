// The sale screen on a shop of 20,000 products with 20,000 stock rows, in the real program and
// headless Chromium, printing to a private CUPS queue. Prints medians and 99th percentiles of:
//   sign-in → screen usable (the grid drawn and the search field focused),
//   barcode Enter → its line in the cart,
//   confirm → the toast, for a 10-line cash sale printed and followed by the drawer pulse,
//   and the same with printing and the drawer off (the difference is the receipt's share):
//   until the frame that draws the toast begins (its callbacks run before it is painted), and
//   until the toast is in the page.
// Each call from headless Chromium over loopback costs some 3 ms, ten times a call in the window:
// bench/pos/sale_window times the same sale in the real window.
// Goals: under 1 s, under 50 ms, under 300 ms. Printed, not asserted.
import { afterAll, beforeAll, it } from 'vitest'
import type { Page } from 'playwright-core'
import { startSaleScreenApp, type SaleScreenApp } from '../../tests/e2e/pos/saleScreenApp'

const PRODUCTS = 20_000
const SIGN_INS = 15
const SCANS = 200
const SALES = 30
const LINES = 10

let fx: SaleScreenApp
let page: Page

const barcodeOf = (i: number) => `629${String(i).padStart(10, '0')}`

async function seed(): Promise<void> {
  const rows = `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${PRODUCTS})`
  await fx.run(`${rows}
    INSERT INTO products (id, name, code, barcode, price, category_id, payload, updated_at)
    SELECT 1000 + i, 'منتج ' || i, 'P' || i, '629' || printf('%010d', i), 5 + (i % 50), 1,
      json_object('id', 1000 + i, 'name', 'منتج ' || i, 'code', 'P' || i, 'barcode', '629' || printf('%010d', i),
        'price', 5 + (i % 50), 'type', 'standard', 'category_id', 1, 'tax_rate', 15), '2026-01-01T00:00:00.000Z'
    FROM n`)
  await fx.run(`${rows}
    INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)
    SELECT 1000 + i, 1, 1000000, '', '' FROM n`)
  const at = new Date().toISOString()
  await fx.run(
    `INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('printer_name', 'receipt', ?, ?)
     ON CONFLICT(key) DO UPDATE SET value = excluded.value`,
    [at, at],
  )
  await fx.run(`UPDATE app_settings SET value = '1' WHERE key IN ('printer_auto_print', 'printer_open_cash_drawer')`)
}

function stats(label: string, values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b)
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)]
  return `${label}: median ${at(0.5).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms, best ${sorted[0].toFixed(1)} ms over ${values.length}`
}

// Sign-out, then the PIN and the button; done when the grid is drawn and the search field focused.
async function signIn(): Promise<number> {
  await page.click('[data-test="pos-logout"]')
  await page.waitForSelector('[data-test="login-submit"]')
  await page.fill('[name="username"]', 'admin')
  await page.fill('[name="pin"]', '1234')
  const started = await page.evaluate(() => performance.now())
  await page.click('[data-test="login-submit"]')
  await page.waitForFunction(
    () => document.querySelector('[data-product]') !== null && document.activeElement?.getAttribute('data-test') === 'product-search',
    undefined,
    { polling: 'raf', timeout: 60_000 },
  )
  return (await page.evaluate(() => performance.now())) - started
}

// The scanner's code is in the field; the time from its Enter until its line is in the cart.
function scan(code: string, productId: number): Promise<number> {
  return page.evaluate(
    async ([text, id]) => {
      const field = document.querySelector<HTMLInputElement>('[data-test="product-search"]')!
      field.value = text
      field.dispatchEvent(new Event('input', { bubbles: true }))
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)))
      const done = new Promise<number>((resolve) => {
        const seen = () => document.querySelector(`[data-line="${id}"]`) !== null
        const observer = new MutationObserver(() => {
          if (seen()) {
            observer.disconnect()
            resolve(performance.now())
          }
        })
        observer.observe(document.body, { childList: true, subtree: true })
      })
      const started = performance.now()
      field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }))
      return (await done) - started
    },
    [code, productId] as const,
  )
}

interface Confirmed {
  /** Until the frame that draws the toast begins. */
  ms: number
  /** Until the toast is in the page. */
  dom: number
  /** The shell calls the page made from the click to the toast, each as its command and query. */
  calls: string[]
}

// The payment dialog is open; the time from the confirm click until the toast, and the calls the
// page sent meanwhile (counted by wrapping the shell's invoke for the length of one sale).
function confirmToToast(): Promise<Confirmed> {
  return page.evaluate(async () => {
    // The shell's interface is frozen; a counting copy stands in for it while the sale runs.
    const shell = window.__ZELVORA__!
    const calls: string[] = []
    const counting = {
      ...shell,
      invoke: (cmd: string, args: Record<string, unknown>, options?: unknown) => {
        const query = typeof args?.query === 'string' ? args.query : Array.isArray(args?.statements) ? `${args.statements.length} statements` : ''
        calls.push(`${cmd} ${query.replace(/\s+/g, ' ').slice(0, 70)}`)
        return shell.invoke(cmd, args, options)
      },
    }
    const standIn = (value: unknown) => Object.defineProperty(window, '__ZELVORA__', { value, enumerable: false, configurable: true })
    standIn(counting)
    const done = new Promise<[number, number]>((resolve) => {
      const observer = new MutationObserver(() => {
        if (document.querySelector('[data-test="sale-toast"]')) {
          observer.disconnect()
          const inPage = performance.now()
          requestAnimationFrame(() => resolve([inPage, performance.now()]))
        }
      })
      observer.observe(document.body, { childList: true, subtree: true })
    })
    const started = performance.now()
    document.querySelector<HTMLButtonElement>('[data-test="payment-confirm"]')!.click()
    const [inPage, frame] = await done
    standIn(shell)
    return { ms: frame - started, dom: inPage - started, calls }
  })
}

beforeAll(async () => {
  fx = await startSaleScreenApp()
  page = fx.app.page
  await seed()
})
afterAll(() => fx?.stop())

it('sale screen timings on 20,000 products', async () => {
  const signIns: number[] = []
  for (let i = 0; i < SIGN_INS; i++) signIns.push(await signIn())

  const scans: number[] = []
  for (let i = 1; i <= SCANS; i++) {
    scans.push(await scan(barcodeOf(i), 1000 + i))
    if (i % 20 === 0) await page.click('[data-test="cart-clear"]')
  }

  async function sales(first: number): Promise<Confirmed[]> {
    const confirms: Confirmed[] = []
    for (let s = first; s < first + SALES; s++) {
      for (let l = 1; l <= LINES; l++) await scan(barcodeOf(5000 + s * LINES + l), 6000 + s * LINES + l)
      await page.keyboard.press('F2')
      await page.waitForSelector('[data-test="payment-dialog"]')
      confirms.push(await confirmToToast())
      await page.waitForSelector('[data-test="payment-dialog"]', { state: 'detached' })
      await page.click('[data-test="sale-toast"] button')
    }
    return confirms
  }
  const confirms = await sales(0)
  // The spooler hands the jobs on one at a time, a second or two each: wait for all of them.
  for (let i = 0; i < 480 && fx.jobs.length < 2 * SALES; i++) await new Promise((r) => setTimeout(r, 500))
  const jobs = fx.jobs.length
  await fx.run(`UPDATE app_settings SET value = '0' WHERE key IN ('printer_auto_print', 'printer_open_cash_drawer')`)
  const unprinted = await sales(SALES)

  console.log(stats('sign-in → screen usable', signIns))
  console.log(stats('barcode Enter → line in the cart', scans))
  const callsPer = (runs: Confirmed[]) => (runs.reduce((n, r) => n + r.calls.length, 0) / runs.length).toFixed(2)
  console.log(stats(`confirm → the frame drawing the toast, ${LINES}-line cash sale printed`, confirms.map((r) => r.ms)))
  console.log(stats('  until the toast is in the page', confirms.map((r) => r.dom)))
  console.log(`  ${callsPer(confirms)} shell calls per confirm:\n    ${confirms.at(-1)!.calls.join('\n    ')}`)
  console.log(stats(`confirm → the frame drawing the toast, ${LINES}-line cash sale, printing off`, unprinted.map((r) => r.ms)))
  console.log(stats('  until the toast is in the page', unprinted.map((r) => r.dom)))
  console.log(`  ${callsPer(unprinted)} shell calls per confirm:\n    ${unprinted.at(-1)!.calls.join('\n    ')}`)
  console.log(`queue received ${jobs} jobs for ${SALES} sales (receipt + drawer each)`)
})
