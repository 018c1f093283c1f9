// The sale screen's side dialogs in the real program: a dine-in order held with F3, listed with
// F4 and restored with F1; the device settings listing the private CUPS queue and testing a real
// pseudo-terminal; a product added from the screen and sold. Pictures of every dialog, both
// languages, at the two cashier sizes.
import { spawn, type ChildProcess } from 'node:child_process'
import { existsSync, mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { screenshotBothLanguages } from './support/screenshots'
import { signInAgain, startSaleScreenApp, type SaleScreenApp } from './pos/saleScreenApp'
import { startZatcaFake, type ZatcaFake } from '../fakes/zatcaApi.mjs'

let fx: SaleScreenApp
let page: Page
let webApi: ZatcaFake
/** The product added from the screen (and sold once). */
let juiceId = 0
let socat: ChildProcess | undefined
let ptyDir: string

const SIZES = [[1366, 768], [1024, 768]] as const
const toast = () => page.locator('[data-test="sale-toast"]')

async function pictures(name: string): Promise<void> {
  for (const [width, height] of SIZES) {
    await page.setViewportSize({ width, height })
    await screenshotBothLanguages(page, `${name}-${width}`)
  }
  await page.setViewportSize({ width: 1366, height: 768 })
}

// A pseudo-terminal pair; the program opens one end as the payment terminal's port.
async function startPty(): Promise<string> {
  ptyDir = mkdtempSync(join(tmpdir(), 'zelvora-e2e-pty-'))
  const port = join(ptyDir, 'terminal')
  socat = spawn('socat', [`pty,raw,echo=0,link=${port}`, `pty,raw,echo=0,link=${join(ptyDir, 'peer')}`], { stdio: 'ignore' })
  for (let i = 0; i < 100 && !existsSync(port); i++) await new Promise((r) => setTimeout(r, 50))
  if (!existsSync(port)) throw new Error('socat made no pseudo-terminal')
  return port
}

beforeAll(async () => {
  webApi = await startZatcaFake()
  for (let i = 1; i <= 14; i++) {
    const items = [{ id: 10 + i, product_sale_id: 100 + i, name: 'تركيب مكيف سبليت', type: 'service' }]
    webApi.addRemoteSale(
      { id: i, reference_no: `INV-${String(i).padStart(6, '0')}`, customer: { name: 'مؤسسة الريان' }, grand_total: 150 * i, created_at: '2026-12-30T10:00:00Z' },
      { sale: { id: i }, items },
    )
  }
  fx = await startSaleScreenApp({ ZELVORA_SERVER_API_BASE: `${webApi.url}/api` })
  page = fx.app.page
  await signInAgain(page)
  await page.waitForSelector('[data-product="101"]')
})
afterAll(async () => {
  socat?.kill()
  await fx?.stop()
  await webApi?.close()
  if (ptyDir) rmSync(ptyDir, { recursive: true, force: true })
})

describe('the side dialogs of the sale screen', () => {
  it('holds a dine-in order with F3, lists it with F4 and restores it with F1', async () => {
    await page.click('[data-order-type="dine_in"]')
    await page.fill('[data-test="table-name"]', '7')
    await page.click('[data-product="101"]')
    await page.click('[data-product="102"]')
    await page.keyboard.press('F3')
    await toast().waitFor()
    expect((await toast().textContent())!.trim()).toBe('تم تعليق الطلب #H-001')
    expect(await page.locator('[data-test="cart-empty"]').count()).toBe(1)
    expect((await page.textContent('[data-test="held-count"]'))!.trim()).toBe('1')

    await page.focus('[data-test="product-search"]')
    await page.keyboard.press('F4')
    await page.waitForSelector('[data-held="1"]')
    await pictures('pos-held-orders')
    await page.keyboard.press('F1')
    await page.waitForSelector('[data-test="held-dialog"]', { state: 'detached' })
    expect(await page.inputValue('[data-test="table-name"]')).toBe('7')
    expect(await page.locator('[data-line]').count()).toBe(2)
    expect(await fx.sql('SELECT id FROM held_orders')).toEqual([])
    await page.click('[data-test="cart-clear"]')
  })

  it('lists the queue, keeps copies within 1..5 and tests a real serial line', async () => {
    const port = await startPty()
    const at = new Date().toISOString()
    await fx.run(
      `INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('terminal_port', ?, ?, ?), ('terminal_enabled', '1', ?, ?)
       ON CONFLICT(key) DO UPDATE SET value = excluded.value`,
      [port, at, at, at, at],
    )
    await page.click('[data-test="device-settings"]')
    await page.waitForSelector('[data-test="printer-name"] option[value="receipt"]', { state: 'attached' })
    await page.selectOption('[data-test="printer-name"]', 'receipt')
    await page.fill('[data-test="copies"]', '9')
    await page.click('[data-test="printer-save"]')
    await page.waitForSelector('[data-test="printer-success"]:not(:empty)')
    expect((await fx.sql<{ value: string }>("SELECT value FROM app_settings WHERE key = 'printer_copies'"))[0].value).toBe('5')

    expect(await page.inputValue('[data-test="terminal-port"]')).toBe(port)
    await page.click('[data-test="terminal-test"]')
    await page.waitForSelector('[data-test="terminal-success"]:not(:empty)')
    expect((await page.textContent('[data-test="terminal-success"]'))!.trim()).toBe(`تم فتح المنفذ ${port} بسرعة 9600 بنجاح`)
    await pictures('pos-device-settings')
    await page.click('[data-test="device-dialog"] [data-test="dialog-close"]')
  })

  it('adds a product from the screen and sells it', async () => {
    await page.click('[data-test="add-product"]')
    await page.waitForSelector('[data-test="product-dialog"]')
    await page.fill('[name="productName"]', 'عصير برتقال')
    await page.fill('[name="newCategory"]', 'مشروبات باردة')
    await page.click('[data-test="add-category"]')
    await page.fill('[name="newUnitName"]', 'علبة')
    await page.fill('[name="newUnitCode"]', 'CAN')
    await page.click('[data-test="add-unit"]')
    await page.waitForFunction(() => (document.querySelector('[name="productUnit"]') as HTMLSelectElement).value !== '')
    await page.fill('[name="productPrice"]', '7')
    await page.fill('[name="openingStock"]', '4')
    await pictures('pos-quick-product')
    await page.click('[data-test="product-save"]')
    await page.waitForSelector('[data-test="product-dialog"]', { state: 'detached' })
    expect((await toast().textContent())!.trim()).toBe('تم إضافة المنتج عصير برتقال')

    const [product] = await fx.sql<{ id: number; code: string }>("SELECT id, code FROM products WHERE name = 'عصير برتقال'")
    expect(product.code).toBe(`P${product.id}`)
    juiceId = product.id
    await page.click(`[data-product="${product.id}"]`)
    await page.keyboard.press('F2')
    await page.waitForSelector('[data-test="payment-dialog"]')
    await page.click('[data-test="add-customer"]')
    await page.waitForSelector('[data-test="customer-dialog"]')
    await pictures('pos-quick-customer')
    await page.fill('[name="customerName"]', 'هدى')
    await page.click('[data-test="customer-save"]')
    await page.waitForSelector('[data-test="customer-dialog"]', { state: 'detached' })
    await page.keyboard.press('F8')
    await page.waitForSelector('[data-test="payment-dialog"]', { state: 'detached' })

    const [sale] = await fx.sql<{ payload: string; customer_id: number }>('SELECT payload, customer_id FROM sales')
    expect(JSON.parse(sale.payload)).toMatchObject({ product_id: [product.id], grand_total: 7 })
    expect((await fx.sql<{ name: string }>('SELECT name FROM customers WHERE id = ?', [sale.customer_id]))[0].name).toBe('هدى')
    expect((await fx.sql<{ quantity: number }>('SELECT quantity FROM product_warehouses WHERE product_id = ?', [product.id]))[0].quantity).toBe(3)
  })

  it('adds stock to an unavailable product, returns the sold product and opens the debit-note dialog', async () => {
    // The new product's category is the chosen one now: back to all.
    await page.click('.pos-chip >> nth=0')
    await page.click('[data-product="104"] ~ button')
    await page.waitForSelector('[data-test="stock-dialog"]')
    await page.fill('[data-test="stock-quantity"]', '6')
    await pictures('pos-stock')
    await page.click('[data-test="stock-save"]')
    await page.waitForSelector('[data-test="stock-dialog"]', { state: 'detached' })
    await page.waitForSelector('[data-product="104"]:not([disabled])')

    await page.click('[data-test="sale-return"]')
    await page.waitForSelector('[data-test="return-select"]')
    await pictures('pos-return')
    await page.click('[data-test="return-select"]')
    await page.click('[data-test="return-line"] [data-test="stepper-plus"]')
    await page.click('[data-test="return-confirm"]')
    await page.waitForSelector('[data-test="return-dialog"]', { state: 'detached' })
    // The toast names the return, and the catalogue is read again with the stock given back.
    await page.waitForFunction(() => document.querySelector('[data-test="sale-toast"]')?.textContent?.includes('RET-'))
    expect((await toast().textContent())!.trim()).toBe('تم إنشاء المرتجع RET-000001 بنجاح')
    expect((await fx.sql<{ quantity: number }>('SELECT quantity FROM product_warehouses WHERE product_id = ?', [juiceId]))[0].quantity).toBe(4)

    await page.click('[data-test="debit-note"]')
    await page.waitForSelector('[role="dialog"]')
    await pictures('pos-debit-note')
    await page.keyboard.press('Escape')
  })

  it('lists the invoices the web API holds and uploads a picture of a service', async () => {
    await page.click('[data-test="service-media"]')
    await page.waitForSelector('[data-invoice="14"]')
    await page.click('[data-invoice="14"]')
    await page.waitForSelector('[data-test="media-none"]')
    await page.setInputFiles('[data-test="media-images"]', { name: 'wall.png', mimeType: 'image/png', buffer: Buffer.from([0x89, 0x50, 0x4e, 0x47]) })
    await page.click('[data-test="media-upload"]')
    await page.waitForSelector('[data-media]')
    const upload = webApi.requests.find((r) => r.method === 'POST')!
    expect(upload.headers.authorization).toMatch(/^Bearer .+/)
    expect(upload.fields!.map((f) => f.name)).toEqual(['product_sale_id', 'type', 'images[]'])
    await pictures('pos-service-media')
    await page.click('[data-test="media-dialog"] [data-test="dialog-close"]')

    // Sales made here never reach the server: nothing to reprint.
    await page.click('[data-test="reprint-last"]')
    await page.waitForSelector('[data-test="pos-error"]:not(:empty)')
    expect((await page.textContent('[data-test="pos-error"]'))!.trim()).toBe('لا توجد فاتورة سابقة لهذا المتجر قابلة لإعادة الطباعة')
  })
})
