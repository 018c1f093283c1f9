// The sale screen's keys and held orders, mounted over a real SQLite: which key acts from where,
// and the rules of holding, restoring and deleting a parked order.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { mountSaleScreen, type MountedSaleScreen } from './saleScreen'

let s: MountedSaleScreen

beforeEach(async () => {
  s = await mountSaleScreen()
})
afterEach(() => s?.unmount())

const searchField = () => s.find('[data-test="product-search"]').element
const dialogOpen = (name: string) => s.find(`[data-test="${name}-dialog"]`).exists()
const heldRows = () => s.sqlite().prepare('SELECT table_name, notes, cart_payload FROM held_orders').all() as Array<{ table_name: string | null; notes: string | null; cart_payload: string }>

async function dineIn(table: string): Promise<void> {
  await s.find('[data-order-type="dine_in"]').trigger('click')
  await s.find('[data-test="table-name"]').setValue(table)
}

describe('the key table', () => {
  test('F2 needs a cart, F4 opens the held orders with an empty cart too, F8 needs the payment dialog', async () => {
    s.press('F2')
    s.press('F8')
    s.press('F3')
    await s.until(() => true)
    expect([dialogOpen('payment'), s.count('held_orders'), s.count('sales')]).toEqual([false, 0, 0])
    s.press('F4')
    await s.until(() => s.find('[data-test="held-empty"]').exists())
    expect(s.text('[data-test="held-empty"]')).toBe('لا توجد طلبات معلقة.')
  })

  test('keypad keys do nothing inside a field, while the function keys act from the search field', async () => {
    await s.find('[data-product="1"]').trigger('click')
    for (const key of ['5', 'Backspace', 'Delete', '+', 'ArrowRight']) s.press(key, searchField())
    await s.until(() => true)
    expect([s.quantity(1), s.text('[data-test="keypad-display"]')]).toEqual(['1', 'الصنف1'])

    // The same keys from the page itself work on the selected line.
    s.press('+')
    await s.until(() => s.quantity(1) === '2')

    s.press('F2', searchField())
    await s.until(() => dialogOpen('payment'))
    // Escape from the amount field closes the dialog; the keypad's Enter inside it does nothing.
    const paid = s.find('[data-test="payment-paid"]').element
    s.press('Enter', paid)
    s.press('Escape', paid)
    await s.until(() => !dialogOpen('payment'))
    expect(s.count('sales')).toBe(0)

    s.press('F3', searchField())
    await s.until(() => s.count('held_orders') === 1)
    expect(s.find('[data-test="cart-empty"]').exists()).toBe(true)
  })

  test('Escape closes the payment through the key table and keeps its default; a dialog over the payment closes first', async () => {
    await s.find('[data-product="1"]').trigger('click')
    s.press('F2')
    await s.until(() => dialogOpen('payment'))
    await s.find('[data-test="add-customer"]').trigger('click')
    await s.until(() => dialogOpen('customer'))
    s.press('Escape', s.find('[name="customerName"]').element)
    await s.until(() => !dialogOpen('customer'))
    expect(dialogOpen('payment')).toBe(true)

    const escape = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true, bubbles: true })
    s.find('[data-test="payment-paid"]').element.dispatchEvent(escape)
    await s.until(() => !dialogOpen('payment'))
    expect(escape.defaultPrevented).toBe(false)
  })

  test('F8 does not sell behind the quick-add customer dialog', async () => {
    await s.find('[data-product="1"]').trigger('click')
    s.press('F2')
    await s.until(() => dialogOpen('payment'))
    await s.find('[data-test="add-customer"]').trigger('click')
    await s.until(() => dialogOpen('customer'))
    s.press('F8', s.find('[name="customerName"]').element)
    await s.until(() => true)
    expect(s.count('sales')).toBe(0)
    await s.find('[data-test="customer-dialog"] [data-test="dialog-close"]').trigger('click')
    s.press('F8')
    await s.until(() => s.count('sales') === 1)
  })

  test('with the held orders open the arrows move between holds, not cart lines, and F1 restores the chosen one', async () => {
    await s.find('[data-product="1"]').trigger('click')
    s.press('F3')
    await s.until(() => s.count('held_orders') === 1)
    await s.find('[data-product="2"]').trigger('click')
    s.press('F3')
    await s.until(() => s.count('held_orders') === 2)

    s.press('F4')
    await s.until(() => s.find('[data-held]').exists())
    // Newest first: the service's hold #H-002, then the tea's #H-001.
    s.press('ArrowDown')
    s.press('ArrowDown')
    await s.until(() => s.find('[data-held="1"]').attributes('aria-selected') === 'true')
    s.press('F1')
    await s.until(() => !dialogOpen('held'))
    expect([s.quantity(1), s.find('[data-line="2"]').exists(), s.count('held_orders')]).toEqual(['1', false, 1])
    expect(s.text('[data-test="sale-toast"]')).toBe('تم استرجاع الطلب #H-001')
    expect(s.text('[data-test="held-count"]')).toBe('1')
  })
})

describe('held orders', () => {
  test('a table is held once, ignoring case and blanks, and again after its hold is restored', async () => {
    await dineIn('T5')
    await s.find('[data-product="1"]').trigger('click')
    await s.find('[data-test="hold-order"]').trigger('click')
    await s.until(() => s.count('held_orders') === 1)
    expect(s.text('[data-test="sale-toast"]')).toBe('تم تعليق الطلب #H-001')
    // The screen is reset: takeaway, empty cart.
    expect(s.find('[data-order-type="takeaway"]').attributes('aria-checked')).toBe('true')

    await dineIn('  t5 ')
    await s.find('[data-product="2"]').trigger('click')
    await s.find('[data-test="hold-order"]').trigger('click')
    await s.until(() => s.text('[data-test="pos-error"]') !== '')
    expect(s.text('[data-test="pos-error"]')).toBe('يوجد طلب معلق بالفعل للطاولة t5.')
    expect(s.count('held_orders')).toBe(1)

    // Restoring is refused while the cart has lines.
    await s.find('[data-test="held-orders"]').trigger('click')
    await s.until(() => s.find('[data-held="1"]').exists())
    await s.find('[data-test="held-restore"]').trigger('click')
    await s.until(() => s.text('[data-test="held-error"]') !== '')
    expect(s.text('[data-test="held-error"]')).toBe('السلة الحالية غير فارغة. علّق الطلب الحالي أو أكمله أولًا.')
    await s.find('[data-test="held-dialog"] [data-test="dialog-close"]').trigger('click')
    await s.find('[data-test="cart-clear"]').trigger('click')

    await s.find('[data-test="held-orders"]').trigger('click')
    await s.until(() => s.find('[data-held="1"]').exists())
    await s.find('[data-test="held-restore"]').trigger('click')
    await s.until(() => s.count('held_orders') === 0)
    expect((s.find('[data-test="table-name"]').element as HTMLInputElement).value).toBe('T5')
    await s.find('[data-test="hold-order"]').trigger('click')
    await s.until(() => s.count('held_orders') === 1)
    expect(heldRows()[0].table_name).toBe('T5')
  })

  test('a hold keeps the lines, their notes and the payment note but not the discount', async () => {
    await s.find('[data-product="1"]').trigger('click')
    await s.find('[data-line="1"] .pos-note input').setValue('بدون سكر')
    await s.find('[data-test="discount-toggle"]').trigger('click')
    await s.find('[data-test="discount-value"]').setValue('5')
    await s.find('[data-test="discount-value"]').trigger('blur')
    s.press('F2')
    await s.until(() => dialogOpen('payment'))
    await s.find('[data-test="payment-note"]').setValue('يدفع لاحقًا')
    s.press('Escape')
    await s.until(() => !dialogOpen('payment'))
    s.press('F3')
    await s.until(() => s.count('held_orders') === 1)
    const [row] = heldRows()
    expect(row.notes).toBe('يدفع لاحقًا')
    expect(JSON.parse(row.cart_payload)).toMatchObject([{ id: 1, quantity: 1, kitchen_note: 'بدون سكر', warehouse_id: 1 }])

    s.press('F4')
    await s.until(() => s.find('[data-held="1"]').exists())
    s.press('F1')
    await s.until(() => s.find('[data-line="1"]').exists())
    expect(s.text('[data-test="discount-amount"]')).toBe('0.00')
    expect(s.text('[data-test="sale-total"]')).toContain('10.00')
  })

  test('delete asks first and keeps the selection within the list', async () => {
    for (const id of [1, 2]) {
      await s.find(`[data-product="${id}"]`).trigger('click')
      s.press('F3')
      await s.until(() => s.count('held_orders') === id)
    }
    s.press('F4')
    await s.until(() => s.find('[data-held="2"]').exists())
    s.press('ArrowDown')
    await s.find('[data-held="1"] [data-test="held-delete"]').trigger('click')
    await s.until(() => s.find('[data-test="held-delete-confirm"]').exists())
    expect(s.text('[data-test="held-delete-confirm"] h2')).toBe('حذف الطلب المعلق #H-001؟')
    await s.find('[data-test="confirm-accept"]').trigger('click')
    await s.until(() => s.count('held_orders') === 1)
    expect(s.find('[data-held="2"]').attributes('aria-selected')).toBe('true')
    expect(s.text('[data-test="held-count"]')).toBe('1')
  })
})
