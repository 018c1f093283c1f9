// The sale return dialog mounted over a real SQLite: the list, the return step, confirming with
// its refusals, the card refund path of Android, and a stored return whose printing fails.
import { afterEach, describe, expect, test } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import SaleReturnModal from '../../src/documents/components/SaleReturnModal.vue'
import { appI18n } from '../../src/frame/i18n/appI18n'
import { setAppSetting } from '../../src/data'
import { createSaleReturn } from '../../src/documents'
import { addShift, sell, useDocumentsDatabase } from './documentsFixture'
import { until } from '../support/until'

const { env, sqlite, t } = useDocumentsDatabase()
let dialog: VueWrapper
afterEach(() => {
  dialog?.unmount()
})

async function openDialog(isAndroid = false): Promise<void> {
  dialog = mount(SaleReturnModal, { props: { open: true, isAndroid }, global: { plugins: [appI18n] }, attachTo: document.body })
  await flushPromises()
}
const find = (test: string) => dialog.find(`[data-test="${test}"]`)
const text = (test: string) => find(test).text()
async function click(test: string, index = 0): Promise<void> {
  await dialog.findAll(`[data-test="${test}"]`)[index].trigger('click')
  await flushPromises()
}
async function typeQuantity(value: string, line = 0): Promise<void> {
  await dialog.findAll('[data-test="stepper-input"]')[line].setValue(value)
  await flushPromises()
}

describe('the return dialog', () => {
  test('returns 2 of 3 to an open shift, reports the stored return and closes; a receipt that cannot be printed only warns', async () => {
    addShift(sqlite(), 'shift-1')
    const spent = await sell([{ product: 2 }])
    await createSaleReturn({ sale_id: spent, warehouse_id: 1, items: [{ product_id: 2, quantity: 1 }] })
    await sell([{ product: 1, qty: 3 }])
    await openDialog()

    expect(dialog.findAll('[data-test="return-sale"]').map((row) => row.text())).toEqual([
      expect.stringContaining('INV-000002'),
    ])
    expect(text('return-sale')).toContain('الكمية القابلة للإرجاع: 3')
    await click('return-select')
    expect(text('return-line')).toContain('المباع: 3 · المرتجع سابقًا: 0 · المتاح: 3')
    expect(find('return-confirm').attributes('disabled')).toBeDefined()

    await typeQuantity('7')
    expect((find('stepper-input').element as HTMLInputElement).value).toBe('3')
    await click('stepper-minus')
    expect(text('return-total')).toBe('23.00 ر.س')
    await find('return-note').setValue('  تالف ')
    await click('return-confirm')

    expect(dialog.emitted('close')).toHaveLength(1)
    const [[committed]] = dialog.emitted('committed') as [[Record<string, any>]]
    expect(committed.return).toMatchObject({ reference_no: 'RET-000002', credit_note_reference_no: 'CRN-000002', total_amount: 23, reason: 'تالف', zatca_status: 'not_required' })
    // This test's page cannot draw the receipt: the stored return is reported all the same.
    expect(committed.print_error).toBe('تعذر إنشاء Canvas لإيصال المرتجع')
    expect(committed.receipt.sale_return).toMatchObject({ reference_no: 'CRN-000002', total_qty: 2, total_tax: 3, grand_total: 23, refund_method: 'cash' })
    expect(t.count('sale_returns')).toBe(2)
    expect(t.rows('SELECT type, amount FROM cash_movements')).toEqual([{ type: 'refund', amount: 23 }])
    expect(t.stock(1)).toBe(99)
  })

  test('with automatic printing off nothing prints and nothing warns; without an open shift no cash moves', async () => {
    await setAppSetting('printer_auto_print', '0')
    await sell([{ product: 1, qty: 1 }])
    await openDialog()
    await click('return-sale')
    await click('stepper-plus')
    await click('return-confirm')
    const [[committed]] = dialog.emitted('committed') as [[Record<string, any>]]
    expect(committed.print_error).toBeNull()
    expect(committed.receipt.sale_return.refund_method).toBeUndefined()
    expect(env().shell.calls.filter((c) => c.name === 'print_raw')).toEqual([])
    expect(t.count('cash_movements')).toBe(0)
  })

  test('after 0.1 of a 0.3 line, the typed 0.2 stays 0.2 and is what gets returned', async () => {
    await setAppSetting('printer_auto_print', '0')
    const saleId = await sell([{ product: 1, qty: 0.3 }])
    await createSaleReturn({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 1, quantity: 0.1 }] })
    await openDialog()
    await click('return-sale')
    expect(text('return-line')).toContain('المتاح: 0.2')
    await typeQuantity('0.2')
    expect((find('stepper-input').element as HTMLInputElement).value).toBe('0.2')
    await click('return-confirm')
    expect(dialog.emitted('committed')).toHaveLength(1)
    expect(t.rows('SELECT quantity FROM sale_return_items ORDER BY id')).toEqual([{ quantity: 0.1 }, { quantity: 0.2 }])
  })

  test('the list narrows to the search text a moment after typing stops', async () => {
    await sell([{ product: 1 }])
    await sell([{ product: 2 }])
    await openDialog()
    expect(dialog.findAll('[data-test="return-sale"]')).toHaveLength(2)
    await find('return-search').setValue('inv-000001')
    await until(() => dialog.findAll('[data-test="return-sale"]').length === 1)
    expect(dialog.findAll('[data-test="return-sale"]').map((row) => row.text())).toEqual([expect.stringContaining('INV-000001')])
  })

  test('a refusal of the service shows in the dialog, which stays on the return step', async () => {
    const saleId = await sell([{ product: 1, qty: 3 }])
    await openDialog()
    await click('return-sale')
    await typeQuantity('2')
    // Another till returns two in the meantime.
    await createSaleReturn({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 1, quantity: 2 }] })
    await click('return-confirm')
    expect(text('return-error')).toBe('كمية المرتجع للصنف قهوة أكبر من الكمية المتاحة للمرتجع')
    expect(dialog.emitted('committed')).toBeUndefined()
    expect(find('return-lines').exists()).toBe(true)
    await click('return-back')
    expect(find('return-sales').exists()).toBe(true)
  })

  test('a sale returned meanwhile shows that all its items are back, with nothing to confirm', async () => {
    const saleId = await sell([{ product: 1, qty: 1 }])
    await openDialog()
    await createSaleReturn({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 1, quantity: 1 }] })
    await click('return-sale')
    expect(text('return-all-returned')).toBe('تم إرجاع جميع أصناف هذه الفاتورة.')
    expect(find('return-confirm').exists()).toBe(false)
  })

  test('a sale paid by NearPay card is refused here before anything is stored', async () => {
    await sell([{ product: 1, qty: 1 }], { payment_provider: 'nearpay', nearpay: { intent_id: 'intent-1' } })
    await openDialog(false)
    expect(text('return-sale')).toContain('ZELVORA Pay')
    await click('return-sale')
    await click('stepper-plus')
    await click('return-confirm')
    expect(text('return-error')).toBe('استرداد ZELVORA Pay متاح على Android فقط')
    expect(t.count('sale_returns')).toBe(0)
  })

  test('on Android the card is refunded first, in halalas, and the dialog cannot close meanwhile', async () => {
    await setAppSetting('printer_auto_print', '0')
    let approve: (value: unknown) => void = () => {}
    env().shell.handle('plugin:nearpay|refund', () => new Promise((resolve) => (approve = resolve)))
    await sell([{ product: 1, qty: 2 }], { payment_provider: 'nearpay', nearpay: { intent_id: 'intent-1' } })
    await openDialog(true)
    await click('return-sale')
    await typeQuantity('2')
    await find('return-confirm').trigger('click')
    await flushPromises()

    expect(find('return-confirm').text()).toBe('جاري تنفيذ المرتجع...')
    expect(find('dialog-close').attributes('disabled')).toBeDefined()
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    expect(dialog.emitted('close')).toBeUndefined()
    const call = env().shell.calls.find((c) => c.name === 'plugin:nearpay|refund')!
    expect(call.args).toMatchObject({ intentId: 'intent-1', amount: 2300, reference: expect.stringMatching(/^ZELVORA-RETURN-\d+$/) })

    approve({ success: true, status: 'APPROVED', rrn: '123' })
    await flushPromises()
    const [[committed]] = dialog.emitted('committed') as [[Record<string, any>]]
    expect(committed.nearpay).toMatchObject({ rrn: '123' })
    expect(committed.receipt.nearpay).toMatchObject({ amount_halalas: 2300, rrn: '123', status: 'APPROVED' })
    expect(t.rows('SELECT refund_amount FROM sale_returns')).toEqual([{ refund_amount: 23 }])
  })

  test('a card refund that is not approved names its status', async () => {
    env().shell.handle('plugin:nearpay|refund', () => ({ success: true, transaction_status: 'Declined' }))
    await sell([{ product: 1, qty: 1 }], { nearpay: { intent_id: 'intent-1' } })
    await openDialog(true)
    await click('return-sale')
    await click('stepper-plus')
    await click('return-confirm')
    expect(text('return-error')).toBe('لم تتم الموافقة على المرتجع: declined')
  })
})
