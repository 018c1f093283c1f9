// The sale screen mounted in the real app over a real SQLite: the cart's stock limits and keypad,
// barcode entry, the function keys, and a confirmed sale that stays one sale whatever fails after
// it is stored.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { mountSaleScreen, type MountedSaleScreen } from './saleScreen'

let screen: MountedSaleScreen
let find: MountedSaleScreen['find'], text: MountedSaleScreen['text'], press: MountedSaleScreen['press']
let quantity: MountedSaleScreen['quantity'], keypad: MountedSaleScreen['keypad'], scan: MountedSaleScreen['scan']
let until: MountedSaleScreen['until'], count: MountedSaleScreen['count'], sqlite: MountedSaleScreen['sqlite']

beforeEach(async () => {
  screen = await mountSaleScreen()
  ;({ find, text, press, quantity, keypad, scan, until, count, sqlite } = screen)
})
afterEach(() => screen?.unmount())

describe('the cart', () => {
  test('holds a product to its stock, by click, by +, and by the typed quantity', async () => {
    for (let i = 0; i < 4; i++) await find('[data-product="1"]').trigger('click')
    expect(quantity(1)).toBe('3')
    expect(text('[data-test="pos-error"]')).toBe('الكمية المتوفرة 3')
    expect(find('[data-line="1"] [data-test="line-increase"]').attributes('disabled')).toBeDefined()

    // Typing 0 first is ignored and a fifth digit is dropped; 5 is more than the stock.
    for (const key of ['0', '1', '2', '3', '4', '5']) await keypad(key)
    expect(text('[data-test="keypad-display"]')).toContain('1234')
    await keypad('ok')
    expect(quantity(1)).toBe('3')
    expect(text('[data-test="pos-error"]')).toBe('الكمية المتوفرة 3')
    press('Backspace')
    press('Backspace')
    press('Backspace')
    press('Enter')
    await until(() => quantity(1) === '1')
    expect(text('[data-test="pos-error"]')).toBe('')
  })

  test('a service has no limit; − at 1 removes the line, and an empty cart drops the discount', async () => {
    await find('[data-product="2"]').trigger('click')
    for (let i = 0; i < 4; i++) press('+')
    await until(() => quantity(2) === '5')
    await find('[data-test="discount-toggle"]').trigger('click')
    // Fixed first: at most the subtotal of 5 × 10; a percentage keeps 50 (at most 100).
    await find('[data-test="discount-value"]').setValue('150')
    await find('[data-test="discount-value"]').trigger('blur')
    expect((find('[data-test="discount-value"]').element as HTMLInputElement).value).toBe('50')
    await find('[data-test="discount-box"] [role="radio"]:last-child').trigger('click')
    expect((find('[data-test="discount-value"]').element as HTMLInputElement).value).toBe('50')

    await find('[data-line="2"] [data-test="line-price"]').setValue('-4')
    await find('[data-line="2"] [data-test="line-price"]').trigger('change')
    expect(text('[data-test="sale-total"]')).toContain('0.00')
    for (let i = 0; i < 5; i++) press('-')
    await until(() => find('[data-test="cart-empty"]').exists())
    await find('[data-product="2"]').trigger('click')
    expect(find('[data-test="discount-box"]').exists()).toBe(false)
    expect(text('[data-test="discount-amount"]')).toBe('0.00')
  })

  test('a scanned code adds its product; an unknown one keeps the text and says so', async () => {
    await scan('tea-1')
    expect(quantity(1)).toBe('1')
    expect((find('[data-test="product-search"]').element as HTMLInputElement).value).toBe('')
    await scan('999')
    expect(text('[data-test="pos-error"]')).toBe('لم يتم العثور على منتج بالباركود: 999')
    expect((find('[data-test="product-search"]').element as HTMLInputElement).value).toBe('999')
  })
})

describe('paying', () => {
  test('F2 needs a cart and F8 an open dialog', async () => {
    press('F2')
    press('F8')
    await until(() => true)
    expect(find('[data-test="payment-dialog"]').exists()).toBe(false)
    await find('[data-product="1"]').trigger('click')
    press('F2')
    await until(() => find('[data-test="payment-dialog"]').exists())
    expect((find('[data-test="payment-paid"]').element as HTMLInputElement).value).toBe('10')
  })

  test('a failure after the sale is stored leaves one sale, a reset screen, and no second sale', async () => {
    sqlite().exec(`CREATE TRIGGER refuse_update BEFORE UPDATE ON sales BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END`)
    await find('[data-order-type="dine_in"]').trigger('click')
    await find('[data-test="table-name"]').setValue('T5')
    await find('[data-product="1"]').trigger('click')
    press('F2')
    await until(() => find('[data-test="payment-dialog"]').exists())
    // A double press: the second finds the sale under way and does nothing.
    press('F8')
    press('F8')
    await until(() => find('[data-test="sale-toast"]').exists())
    expect(text('[data-test="sale-toast"]')).toContain('تم حفظ البيع بنجاح — رقم الطلب #001')
    // The toast is drawn before the screen resets; a confirm in between finds the sale under way.
    press('F8')
    await find('[data-test="payment-confirm"]').trigger('click')
    await until(() => find('[data-test="cart-empty"]').exists())
    expect(find('[data-test="payment-dialog"]').exists()).toBe(false)
    expect(find('[data-order-type="takeaway"]').attributes('aria-checked')).toBe('true')
    press('F8')
    await until(() => true)
    expect(count('sales')).toBe(1)
    expect(console.error).toHaveBeenCalledWith('Offline ZATCA processing failed:', expect.anything())
  })

  test('a sale under way is drawn busy from the next frame, and neither closes nor sells twice', async () => {
    await find('[data-product="1"]').trigger('click')
    press('F2')
    await until(() => find('[data-test="payment-dialog"]').exists())
    let release!: () => void
    const gate = new Promise<void>((done) => (release = done))
    screen.env.shell.handle('plugin:sql|batch', async (args) => {
      await gate
      return screen.env.shell.usual('plugin:sql|batch', args)
    })
    await find('[data-test="payment-confirm"]').trigger('click')
    // Before the frame that draws it, the sale is under way all the same.
    press('Escape')
    press('F8')
    await find('[data-test="payment-confirm"]').trigger('click')
    await until(() => find('[data-test="payment-confirm"]').attributes('disabled') !== undefined)
    expect(text('[data-test="payment-confirm"]')).toContain('جاري حفظ البيع')
    expect(find('[data-test="payment-cancel"]').attributes('disabled')).toBeDefined()
    press('Escape')
    expect(find('[data-test="payment-dialog"]').exists()).toBe(true)
    release()
    await until(() => find('[data-test="sale-toast"]').exists())
    await until(() => find('[data-test="cart-empty"]').exists())
    expect(count('sales')).toBe(1)
  })

  test('a refused sale keeps the dialog and the cart', async () => {
    await find('[data-product="1"]').trigger('click')
    await find('[data-test="complete-sale"]').trigger('click')
    await until(() => find('[data-test="payment-dialog"]').exists())
    sqlite().exec('UPDATE product_warehouses SET quantity = 0 WHERE product_id = 1')
    await find('[data-test="payment-confirm"]').trigger('click')
    await until(() => text('[data-test="payment-error"]') !== '')
    expect(text('[data-test="payment-error"]')).toBe('الكمية المطلوبة من Tea غير متوفرة')
    expect([count('sales'), quantity(1)]).toEqual([0, '1'])
  })
})
