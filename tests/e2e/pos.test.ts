// The sale screen in the real program: a cashier signs in, fills the cart by click, by scanner
// and with the keypad, pays cash and card, meets the cash shortfall refusal, and prints to a
// private CUPS queue; pictures of the screen and the payment dialog in both languages.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { screenshotBothLanguages } from './support/screenshots'
import { signInAgain, startSaleScreenApp, type SaleScreenApp } from './pos/saleScreenApp'

let fx: SaleScreenApp
let page: Page

const toast = () => page.locator('[data-test="sale-toast"]')
const dialog = () => page.locator('[data-test="payment-dialog"]')
const lineQuantity = (id: number) => page.locator(`[data-line="${id}"] [data-test="line-quantity"]`).textContent()

async function setLanguage(lang: 'ar' | 'en'): Promise<void> {
  await page.click(`[data-test="language-switch"] [lang="${lang}"]`)
  await page.waitForFunction((l) => document.documentElement.lang === l, lang)
}

async function scan(code: string): Promise<void> {
  await page.fill('[data-test="product-search"]', code)
  await page.press('[data-test="product-search"]', 'Enter')
}

async function confirmSale(): Promise<string> {
  await page.click('[data-test="payment-confirm"]')
  await toast().waitFor()
  const text = (await toast().textContent())!.trim()
  await dialog().waitFor({ state: 'detached' })
  return text
}

async function storedSales() {
  return fx.sql<{ id: string; order_number: number; grand_total: number; paid_amount: number; payment_status: number; payment_mode: string; payload: string }>(
    'SELECT id, order_number, grand_total, paid_amount, payment_status, payment_mode, payload FROM sales ORDER BY created_at',
  )
}
const stock = async (id: number) =>
  (await fx.sql<{ quantity: number }>('SELECT quantity FROM product_warehouses WHERE product_id = ? AND warehouse_id = 1', [id]))[0].quantity

beforeAll(async () => {
  fx = await startSaleScreenApp()
  page = fx.app.page
  // The catalogue went in after the screen loaded.
  await signInAgain(page)
  await page.waitForSelector('[data-product="101"]')
})
afterAll(() => fx?.stop())

describe('the sale screen', () => {
  it('sells by click, scanner and keypad, and pays cash with change', async () => {
    expect(await page.getAttribute('[data-test="warehouse-select"]', 'disabled')).not.toBeNull()
    expect(await page.isDisabled('[data-product="104"]')).toBe(true)

    await page.click('[data-product="101"]')
    await scan('6281000000024')
    expect(await page.inputValue('[data-test="product-search"]')).toBe('')
    // The scanned line is the keypad's: 3 then OK makes it three.
    await page.click('[data-test="keypad"] [data-key="3"]')
    await page.click('[data-test="keypad"] [data-key="ok"]')
    expect([await lineQuantity(101), await lineQuantity(102)]).toEqual(['1', '3'])
    expect(await page.textContent('[data-test="sale-total"]')).toContain('47.50')
    expect(await page.textContent('[data-test="vat-total"]')).toContain('6.19')

    for (const [width, height] of [[1366, 768], [1024, 768]]) {
      await page.setViewportSize({ width, height })
      await screenshotBothLanguages(page, `pos-cart-${width}`)
    }
    await page.setViewportSize({ width: 1366, height: 768 })

    await page.click('[data-test="complete-sale"]')
    await dialog().waitFor()
    expect(await page.inputValue('[data-test="payment-paid"]')).toBe('47.5')
    await page.fill('[data-test="payment-paid"]', '50')
    expect(await page.textContent('[data-test="payment-change"]')).toContain('2.50')
    for (const [width, height] of [[1366, 768], [1024, 768]]) {
      await page.setViewportSize({ width, height })
      await screenshotBothLanguages(page, `pos-payment-${width}`)
    }
    await page.setViewportSize({ width: 1366, height: 768 })

    expect(await confirmSale()).toBe('تم حفظ البيع بنجاح — رقم الطلب #001')
    expect(await page.locator('[data-test="cart-empty"]').count()).toBe(1)

    const [sale] = await storedSales()
    expect(sale).toMatchObject({ order_number: 1, grand_total: 47.5, paid_amount: 50, payment_status: 4, payment_mode: 'Cash' })
    expect(JSON.parse(sale.payload)).toMatchObject({ reference_no: 'INV-000001', product_id: [101, 102], qty: [1, 3], tax: [1.3, 4.89] })
    const items = await fx.sql('SELECT product_id, quantity FROM sale_items WHERE sale_id = ? ORDER BY id', [sale.id])
    expect(items).toEqual([{ product_id: 101, quantity: 1 }, { product_id: 102, quantity: 3 }])
    expect([await stock(101), await stock(102)]).toEqual([19, 17])
  })

  it('numbers the next sale #002, in English too', async () => {
    await setLanguage('en')
    await scan('tea')
    await page.click('[data-test="complete-sale"]')
    await dialog().waitFor()
    expect(await confirmSale()).toBe('Sale saved successfully — Order #002')
    await setLanguage('ar')
  })

  it('records a card sale with the amount entered, and refuses cash below the total', async () => {
    await scan('CAKE')
    await page.click('[data-test="complete-sale"]')
    await dialog().waitFor()
    await page.fill('[data-test="payment-paid"]', '1')
    await page.click('[data-test="payment-confirm"]')
    expect((await page.textContent('[data-test="payment-error"]'))?.trim()).toBe('مبلغ الدفع النقدي أقل من إجمالي الفاتورة')
    expect((await storedSales()).length).toBe(2)

    await page.click('[data-test="payment-dialog"] [data-method="Credit Card"]')
    await page.fill('[data-test="payment-paid"]', '0')
    await confirmSale()
    const card = (await storedSales())[2]
    expect(card).toMatchObject({ order_number: 3, grand_total: 18, paid_amount: 0, payment_status: 1, payment_mode: 'Credit Card' })
  })

  it('prints one receipt job to the queue and then pulses the drawer', async () => {
    const at = new Date().toISOString()
    await fx.run(
      `INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('printer_name', 'receipt', ?, ?)
       ON CONFLICT(key) DO UPDATE SET value = excluded.value`,
      [at, at],
    )
    await fx.run(`UPDATE app_settings SET value = '1' WHERE key IN ('printer_auto_print', 'printer_open_cash_drawer')`)
    await scan('TEA')
    await page.click('[data-test="complete-sale"]')
    await dialog().waitFor()
    expect(await confirmSale()).toBe('تم حفظ البيع بنجاح — رقم الطلب #004')
    await expect.poll(() => fx.jobs.length, { timeout: 20_000 }).toBe(2)
    const [receipt, drawer] = fx.jobs
    expect([...receipt.subarray(0, 11)]).toEqual([0x1b, 0x40, 0x1b, 0x61, 0x01, 0x1d, 0x76, 0x30, 0x00, 0x48, 0x00])
    expect([...receipt.subarray(-7)]).toEqual([0x0a, 0x0a, 0x0a, 0x0a, 0x1d, 0x56, 0x00])
    expect([...drawer]).toEqual([0x1b, 0x70, 0x00, 0x19, 0xfa])
  })
})
