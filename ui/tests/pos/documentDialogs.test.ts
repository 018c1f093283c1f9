// The return and debit-note dialogs opened from the sale screen over a real SQLite: what the
// screen says once a document is stored, also when its receipt could not be printed.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { mountSaleScreen, type MountedSaleScreen } from './saleScreen'

let s: MountedSaleScreen

beforeEach(async () => {
  s = await mountSaleScreen()
  // One tea sold in cash through the screen, with an open shift for the refund and the collection.
  s.sqlite().exec(`INSERT INTO shifts (id, user_id, warehouse_id, opened_at, status, created_at, updated_at)
                   VALUES ('shift-1', 1, 1, '2026-12-31T08:00:00.000Z', 'open', '', '')`)
  await s.find('[data-product="1"]').trigger('click')
  s.press('F2')
  await s.until(() => s.find('[data-test="payment-dialog"]').exists())
  s.press('F8')
  await s.until(() => s.count('sales') === 1 && !s.find('[data-test="payment-dialog"]').exists())
  await s.find('[data-test="sale-toast"] button').trigger('click')
})
afterEach(() => s?.unmount())

const stock = () => (s.sqlite().prepare('SELECT quantity FROM product_warehouses WHERE product_id = 1').get() as { quantity: number }).quantity

async function returnOneTea(): Promise<void> {
  await s.find('[data-test="sale-return"]').trigger('click')
  await s.until(() => s.find('[data-test="return-select"]').exists())
  await s.find('[data-test="return-select"]').trigger('click')
  await s.until(() => s.find('[data-test="return-line"]').exists())
  await s.find('[data-test="return-line"] [data-test="stepper-plus"]').trigger('click')
  await s.find('[data-test="return-confirm"]').trigger('click')
  await s.until(() => !s.find('[data-test="return-dialog"]').exists())
}

describe('documents from the sale screen', () => {
  test('a stored return is toasted by its reference and gives the stock back to the cart', async () => {
    expect(stock()).toBe(2)
    await returnOneTea()
    await s.until(() => s.text('[data-test="sale-toast"]') !== '')
    expect(s.text('[data-test="sale-toast"]')).toBe('تم إنشاء المرتجع RET-000001 بنجاح')
    expect(s.text('[data-test="pos-error"]')).toBe('')
    expect(stock()).toBe(3)
    // The catalogue is read again: the cart takes the third tea given back.
    for (let i = 0; i < 3; i++) await s.find('[data-product="1"]').trigger('click')
    await s.until(() => s.quantity(1) === '3')
    expect(s.text('[data-test="pos-error"]')).toBe('')
  })

  test('a receipt that did not print warns in the banner after a return and after a debit note', async () => {
    s.sqlite().exec("UPDATE app_settings SET value = '1' WHERE key = 'printer_auto_print'")
    // The page of this test has no canvas: every receipt fails to draw, the documents stay stored.
    await returnOneTea()
    await s.until(() => s.text('[data-test="pos-error"]') !== '')
    expect(s.text('[data-test="sale-toast"]')).toBe('تم إنشاء المرتجع RET-000001 بنجاح')
    expect(s.text('[data-test="pos-error"]')).toBe('تم حفظ المستند لكن تعذرت طباعة إيصاله: تعذر إنشاء Canvas لإيصال المرتجع')
    await s.find('[data-test="sale-toast"] button').trigger('click')

    await s.find('[data-test="debit-note"]').trigger('click')
    await s.until(() => s.find('[data-test="debit-select"]').exists())
    await s.find('[data-test="debit-select"]').trigger('click')
    await s.until(() => s.find('[data-test="debit-line"]').exists())
    const [quantity, increase] = s.wrapper.findAll('[data-test="debit-line"] [data-test="stepper-input"]')
    await quantity.setValue('1')
    await increase.setValue('2')
    await s.find('[data-test="debit-reason"]').setValue('فرق سعر')
    await s.find('[data-test="debit-confirm"]').trigger('click')
    await s.until(() => s.count('debit_notes') === 1 && !s.find('[data-test="debit-select"]').exists())
    await s.until(() => s.text('[data-test="pos-error"]').includes('المدين'))
    expect(s.text('[data-test="pos-error"]')).toBe('تم حفظ المستند لكن تعذرت طباعة إيصاله: تعذر إنشاء Canvas للإشعار المدين')
    // A stored debit note closes its dialog without a toast of its own.
    expect(s.text('[data-test="sale-toast"]')).toBe('')
  })
})
