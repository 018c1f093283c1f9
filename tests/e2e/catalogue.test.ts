// The back-office catalogue pages in the real program: stock of one product set in two warehouses
// and read back on the inventory page, the warehouse guards, a barcode label printed into a
// private CUPS queue and read back by zbarimg, suppliers and customers, and the reports of a
// seeded month. Every page and dialog is photographed in Arabic and English.
import { spawnSync } from 'node:child_process'
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { App } from './support/app'
import { screenshotBothLanguages, screenshotDir } from './support/screenshots'
import { jobToPbm } from './printing/printingPage'
import { addProduct, select, sql, startSignedIn, useLanguage } from './backoffice/session'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
const cupsScript = join(root, 'tests/native/printing/private_cups.sh')
const QUEUE = 'labels'

let app: App
let work: string
let cupsDir: string
let cupsServer: string
const page = () => app.page

beforeAll(async () => {
  work = mkdtempSync(join(tmpdir(), 'zelvora-e2e-catalogue-'))
  // the queue's filter runs as the user lp and must reach the folder
  chmodSync(work, 0o755)
  cupsDir = join(work, 'cups')
  mkdirSync(cupsDir)
  const started = spawnSync('bash', [cupsScript, 'start', cupsDir, QUEUE], { encoding: 'utf8' })
  if (started.status !== 0) throw new Error('private cupsd: ' + started.stderr)
  cupsServer = started.stdout.trim()
  app = await startSignedIn({ env: { CUPS_SERVER: cupsServer } })
  await useLanguage(page(), 'en')
}, 90_000)
afterAll(async () => {
  await app?.stop()
  if (cupsDir) spawnSync('bash', [cupsScript, 'stop', cupsDir])
  if (work) rmSync(work, { recursive: true, force: true })
})

const textOf = async (selector: string) => ((await page().textContent(selector)) ?? '').replace(/\s+/g, ' ').trim()
const go = async (key: string, ready: string) => {
  await page().click(`[data-nav="${key}"]`)
  await page().waitForSelector(ready)
}
// Pages a cashier opens are photographed at the cashier's 1024×768 too.
async function alsoAt1024(name: string): Promise<void> {
  await page().setViewportSize({ width: 1024, height: 768 })
  await screenshotBothLanguages(page(), `${name}-1024`)
  await page().setViewportSize({ width: 1366, height: 768 })
}
const lpstat = (args: string[]) => spawnSync('lpstat', args, { env: { ...process.env, CUPS_SERVER: cupsServer }, encoding: 'utf8' }).stdout

describe('warehouses and stock', () => {
  it('refuses to delete the only warehouse', async () => {
    await go('inventory', '[data-warehouse="1"]')
    await page().click('[data-warehouse="1"] [data-test="delete-warehouse"]')
    expect(await textOf('[data-test="inventory-error"]')).toBe('The only warehouse in the system cannot be deleted.')
    await screenshotBothLanguages(page(), 'inventory-only-warehouse')
  })

  it('sets a product\'s stock in two warehouses and shows both on the inventory page', async () => {
    await addProduct(app, { id: 601, name: 'Cardamom 250g', code: '628100123456', price: 18.5, stock: 3 })
    await addProduct(app, { id: 602, name: 'Saffron 1g', code: 'SAF-1', price: 35 })

    await page().click('[data-test="add-warehouse"]')
    await page().fill('[name="warehouseName"]', 'North Store')
    await screenshotBothLanguages(page(), 'inventory-warehouse-dialog')
    await page().press('[name="warehouseName"]', 'Enter')
    await page().waitForSelector('[data-warehouse="2"]')
    expect(await textOf('[data-test="inventory-success"]')).toBe('Warehouse created successfully.')

    await go('products', '[data-product="601"]')
    await page().click('[data-product="601"] [data-test="product-edit"]')
    await page().waitForSelector('[data-test="product-dialog"] [name="stock-2"]')
    await page().fill('[name="stock-1"]', '12')
    await page().fill('[name="stock-2"]', '5')
    await screenshotBothLanguages(page(), 'products-edit-dialog')
    await alsoAt1024('products-edit-dialog')
    await page().click('[data-test="save-product"]')
    await page().waitForSelector('[data-test="product-dialog"]', { state: 'detached' })
    await page().waitForFunction(() => document.querySelector('[data-product="601"] [data-test="product-stock"]')?.textContent?.trim() === '17')
    await screenshotBothLanguages(page(), 'products')
    await alsoAt1024('products')

    await go('inventory', '[data-stock="601-2"]')
    expect(await textOf('[data-stock="601-1"] [data-test="stock-quantity"]')).toBe('12')
    expect(await textOf('[data-stock="601-2"] [data-test="stock-quantity"]')).toBe('5')
    expect(await textOf('[data-stock="602-none"]')).toContain('Unlinked')
    await screenshotBothLanguages(page(), 'inventory')
    await alsoAt1024('inventory')

    // the new warehouse now holds a stock row: it stays
    await page().click('[data-warehouse="2"] [data-test="delete-warehouse"]')
    await page().waitForSelector('[data-test="warehouse-delete-dialog"]')
    await screenshotBothLanguages(page(), 'inventory-delete-dialog')
    await page().click('[data-test="confirm-accept"]')
    await page().waitForSelector('[data-test="inventory-error"]')
    expect(await textOf('[data-test="inventory-error"]')).toBe(
      'This warehouse is linked to 1 inventory record(s). Move the stock to another warehouse first.',
    )
  })

  it('asks before deleting a product', async () => {
    await go('products', '[data-product="602"]')
    await page().click('[data-product="602"] [data-test="product-delete"]')
    await page().waitForSelector('[data-test="product-delete-dialog"]')
    await screenshotBothLanguages(page(), 'products-delete-dialog')
    await page().click('[data-test="confirm-accept"]')
    await page().waitForSelector('[data-product="602"]', { state: 'detached' })
    expect(await textOf('[data-test="products-success"]')).toBe('Product deleted')
  })
})

describe('a barcode label', () => {
  it('prints as raster jobs with three line feeds that zbarimg reads back as the barcode', async () => {
    for (const [key, value] of [['printer_name', QUEUE], ['printer_paper_width', '58mm']]) {
      await sql(app, `INSERT INTO app_settings (key, value, created_at, updated_at) VALUES (?, ?, 'now', 'now')
                      ON CONFLICT(key) DO UPDATE SET value = excluded.value`, [key, value])
    }
    await go('products', '[data-product="601"]')
    await page().click('[data-product="601"] [data-test="product-barcode"]')
    await page().waitForSelector('[data-test="barcode-dialog"]')
    await page().fill('[name="labels"]', '2')
    await screenshotBothLanguages(page(), 'products-barcode-dialog')
    await page().click('[data-test="print-label"]')
    await page().waitForSelector('[data-test="barcode-dialog"]', { state: 'detached', timeout: 30_000 })
    expect(await textOf('[data-test="products-success"]')).toBe('2 barcode label(s) printed for Cardamom 250g.')

    for (let i = 0; i < 600 && lpstat(['-o', QUEUE]).trim() !== ''; i++) await new Promise((r) => setTimeout(r, 50))
    expect(lpstat(['-W', 'completed', '-o', QUEUE]).split('\n').filter((l) => l.trim())).toHaveLength(2)
    const job = readFileSync(join(cupsDir, 'out', `${QUEUE}.bin`))
    // 48 byte columns, 292 rows, then three line feeds and the cut
    expect([...job.subarray(0, 13)]).toEqual([0x1b, 0x40, 0x1b, 0x61, 0x01, 0x1d, 0x76, 0x30, 0x00, 48, 0, 292 % 256, 1])
    expect([...job.subarray(13 + 48 * 292)]).toEqual([0x0a, 0x0a, 0x0a, 0x1d, 0x56, 0x00])
    const pbm = join(work, 'label.pbm')
    writeFileSync(pbm, jobToPbm(job))
    const read = spawnSync('zbarimg', ['--quiet', '--raw', pbm], { encoding: 'utf8' })
    expect(read.stdout.trim(), read.stderr).toBe('628100123456')
    // the printed label itself, for a person to look at beside the page's pictures
    mkdirSync(screenshotDir, { recursive: true })
    spawnSync('/usr/bin/convert', [pbm, join(screenshotDir, 'products-printed-label-58mm.png')])
  })
})

describe('suppliers and customers', () => {
  it('adds a supplier and lists the saved customers', async () => {
    await go('suppliers', '[data-test="add-supplier"]')
    await page().click('[data-test="add-supplier"]')
    await page().fill('[data-test="supplier-form"] [name="name"]', 'مؤسسة النور للتموين')
    await page().fill('[data-test="supplier-form"] [name="company"]', 'Al Noor Supplies')
    await page().fill('[data-test="supplier-form"] [name="phone"]', '0501234567')
    await page().fill('[data-test="supplier-form"] [name="taxNumber"]', '310123456700003')
    await screenshotBothLanguages(page(), 'suppliers-form')
    await page().click('[data-test="save-supplier"]')
    await page().waitForSelector('[data-supplier="1"]')
    await page().click('[data-supplier="1"] [data-test="toggle-supplier"]')
    await page().waitForFunction(() => document.querySelector('[data-test="supplier-status"]')?.textContent?.trim() === 'Inactive')
    await screenshotBothLanguages(page(), 'suppliers')

    const at = new Date().toISOString()
    await sql(app, `INSERT INTO customers (id, name, phone, email, payload, updated_at) VALUES
      (901, 'هدى العتيبي', '0551112223', NULL, ?, ?), (902, 'Omar Trading', NULL, 'omar@example.sa', ?, ?)`, [
      JSON.stringify({ company_name: 'مؤسسة هدى', tax_no: '300111222300003', address: 'الرياض، حي النخيل' }), at,
      JSON.stringify({ phone_number: '0569998887' }), at,
    ])
    await go('customers', '[data-customer="902"]')
    await page().fill('[data-test="customers-search"] input', '056999')
    await page().waitForSelector('[data-customer="901"]', { state: 'detached' })
    await page().fill('[data-test="customers-search"] input', '')
    await screenshotBothLanguages(page(), 'customers')
    await alsoAt1024('customers')
  })
})

describe('reports', () => {
  it('shows the figures and the day-by-day chart of a seeded month', async () => {
    const sale = (id: string, at: string, total: number, mode: string) =>
      sql(app, `INSERT INTO sales (id, tenant_id, domain, warehouse_id, grand_total, payment_mode, payload, created_at, updated_at)
                VALUES (?, 't', 'd', 1, ?, ?, '{}', ?, ?)`, [id, total, mode, at, at])
    const days: Array<[string, number, string]> = [
      ['2026-11-01T09:00:00.000Z', 420, 'cash'], ['2026-11-01T15:00:00.000Z', 180, 'card'],
      ['2026-11-04T10:00:00.000Z', 950.5, 'cash'], ['2026-11-09T12:00:00.000Z', 310, 'mada'],
      ['2026-11-15T18:00:00.000Z', 1280, 'cash'], ['2026-11-22T11:00:00.000Z', 640, 'card'],
      ['2026-11-30T20:00:00.000Z', 75.25, 'cash'], ['2026-10-20T10:00:00.000Z', 1500, 'cash'],
    ]
    for (const [n, [at, total, mode]] of days.entries()) await sale(`rs${n}`, at, total, mode)
    await sql(app, `INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, subtotal, payload, created_at)
                    VALUES ('rs4', 601, 40, 18.5, 740, '{}', '2026-11-15T18:00:00.000Z')`)
    await sql(app, `INSERT INTO sale_returns (id, reference_no, sale_id, warehouse_id, total_amount, created_at, updated_at)
                    VALUES ('rr1', 'RET-900', 'rs2', 1, 100.5, '2026-11-05T10:00:00.000Z', 'a')`)
    await sql(app, `INSERT INTO debit_notes (id, reference_no, sale_id, grand_total, payment_method, reason, created_at, updated_at)
                    VALUES ('rd1', 'DBN-900', 'rs2', 50, 'cash', 'r', '2026-11-06T10:00:00.000Z', 'a')`)

    await go('reports', '[data-test="reports-page"]')
    await page().fill('[name="from"]', '2026-11-01')
    await page().fill('[name="to"]', '2026-11-30')
    await page().click('[data-test="reports-apply"]')
    // 3855.75 of sales + 50 of debit notes − 100.5 of returns
    await page().waitForFunction(() =>
      document.querySelector('[data-card="netSales"] [data-test="card-value"]')?.textContent?.trim() === '3,805.25 SAR')
    expect(await textOf('[data-card="salesTotal"] [data-test="card-comparison"]')).toBe('+157.1% vs previous period')
    expect(await page().locator('[data-test="sales-chart"] [data-day]').count()).toBe(6)
    expect(await page().getAttribute('[data-day="2026-11-15"] .chart-bar', 'data-height')).toBe('100.0')
    await page().hover('[data-day="2026-11-04"]')
    expect(await textOf('[data-day="2026-11-04"] [role="tooltip"]')).toContain('950.50 SAR')
    await page().mouse.move(0, 0)
    await screenshotBothLanguages(page(), 'reports', { fullPage: true })
    expect(await select(app, "SELECT COUNT(*) AS n FROM sales WHERE id LIKE 'rs%'")).toEqual([{ n: 8 }])
  })

  it('draws a busy month day by day, its values in a tip', async () => {
    const now = new Date()
    for (let day = 1; day <= now.getDate(); day++) {
      const at = new Date(now.getFullYear(), now.getMonth(), day, 12, 0, 0)
      if (at > now) at.setTime(now.getTime() - 60_000)
      await sql(app, `INSERT INTO sales (id, tenant_id, domain, warehouse_id, grand_total, payment_mode, payload, created_at, updated_at)
                      VALUES (?, 't', 'd', 1, ?, 'cash', '{}', ?, ?)`, [`md${day}`, 200 + ((day * 137) % 900), at.toISOString(), at.toISOString()])
    }
    await page().click('[data-preset="month"]')
    await page().waitForFunction((days) => document.querySelectorAll('[data-test="sales-chart"] [data-day]').length >= days - 1, now.getDate())
    const last = await page().locator('[data-test="sales-chart"] [data-day]').last()
    await last.hover()
    await page().waitForSelector('[data-test="sales-chart"] [role="tooltip"]')
    await screenshotBothLanguages(page(), 'reports-month')
    await page().mouse.move(0, 0)
  })
})
