// The sales, returns and debit-note pages mounted over a real SQLite with the real catalogues:
// their rows, searches and counts, their empty states and their details windows.
import { afterEach, describe, expect, test } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import SalesView from '../../src/documents/pages/SalesView.vue'
import ReturnsView from '../../src/documents/pages/ReturnsView.vue'
import DebitNotesView from '../../src/documents/pages/DebitNotesView.vue'
import { appI18n } from '../../src/frame/i18n/appI18n'
import { createDebitNote, createSaleReturn } from '../../src/documents'
import { sell, useDocumentsDatabase } from './documentsFixture'

const { sqlite, t } = useDocumentsDatabase()
let view: VueWrapper
afterEach(() => {
  view?.unmount()
})

async function show(component: typeof SalesView): Promise<void> {
  view = mount(component, { global: { plugins: [appI18n] }, attachTo: document.body })
  await flushPromises()
}
const text = (test: string) => view.find(`[data-test="${test}"]`).text()
const rowsOf = (attr: string) => view.findAll(`[${attr}]`).map((row) => row.attributes(attr))
async function search(prefix: string, value: string): Promise<void> {
  await view.find(`[data-test="${prefix}-search"]`).setValue(value)
  await flushPromises()
}

describe('the sales page', () => {
  test('with no sales says so and counts 0', async () => {
    await show(SalesView)
    expect(text('sales-empty')).toBe('لا توجد مبيعات.')
    expect(text('sales-count')).toBe('0 فاتورة')
  })

  test('lists sales with their badges, narrows by reference or phone, and opens the details of one', async () => {
    sqlite().prepare("INSERT INTO customers (id, name, phone, email, payload, updated_at) VALUES (5, 'سارة', '0551234567', NULL, '{}', 'now')").run()
    const first = await sell([{ product: 1, qty: 2 }], { customer: { name: 'سارة', phone: '0551234567' }, customer_id: 5 })
    await sell([{ product: 2 }], { paid_amount: 0, payment_mode: 'Credit Card' })
    await createSaleReturn({ sale_id: first, warehouse_id: 1, items: [{ product_id: 1, quantity: 1 }] })
    await show(SalesView)

    expect(rowsOf('data-sale')).toEqual(['INV-000002', 'INV-000001'])
    expect(text('sales-count')).toBe('2 فاتورة')
    const [unpaid, paid] = view.findAll('[data-sale]').map((row) => row.text())
    expect(unpaid).toContain('Credit Card')
    expect(unpaid).toContain('غير مدفوعة')
    expect(unpaid).toContain('عميل نقدي')
    expect(paid).toContain('مدفوعة')
    expect(paid).toContain('0551234567')
    expect(view.find('[data-sale="INV-000001"] [data-test="sale-documents"]').text()).toBe('RET-000001CRN-000001')

    await search('sales', 'inv-000001')
    expect(rowsOf('data-sale')).toEqual(['INV-000001'])
    await search('sales', '055123')
    expect(rowsOf('data-sale')).toEqual(['INV-000001'])
    expect(text('sales-count')).toBe('1 فاتورة')

    await view.find('[data-test="sale-details-open"]').trigger('click')
    await flushPromises()
    // Sale creation writes no name into the line: the line shows its product's number.
    expect(text('sale-details')).toContain('منتج #1')
    expect(text('sale-details')).toContain('سارة')
    expect(text('sale-details')).toContain('نقدي')
  })

  test('a failed load shows its text in the page banner', async () => {
    sqlite().exec('DROP TABLE debit_note_items; DROP TABLE debit_notes')
    await sell([{ product: 1 }])
    await show(SalesView)
    expect(text('sales-error')).toContain('no such table: debit_notes')
  })
})

describe('the returns page', () => {
  test('shows each return with its credit note, "—" without one, and narrows by any reference', async () => {
    const saleA = await sell([{ product: 1, qty: 2 }])
    const saleB = await sell([{ product: 2 }])
    const first = await createSaleReturn({ sale_id: saleA, warehouse_id: 1, items: [{ product_id: 1, quantity: 1 }], reason: 'تالف' })
    await createSaleReturn({ sale_id: saleB, warehouse_id: 1, items: [{ product_id: 2, quantity: 1 }] })
    sqlite().prepare('DELETE FROM credit_notes WHERE sale_return_id = ?').run(first.id)
    await show(ReturnsView)

    expect(rowsOf('data-return').sort()).toEqual(['RET-000001', 'RET-000002'])
    const lost = view.find('[data-return="RET-000001"]').text()
    expect(lost).toContain('—')
    expect(lost).toContain('INV-000001')
    expect(lost).toContain('#1')
    await search('returns', 'crn-000002')
    expect(rowsOf('data-return')).toEqual(['RET-000002'])
    await search('returns', 'تالف')
    expect(rowsOf('data-return')).toEqual(['RET-000001'])
    expect(text('returns-count')).toBe('1 مرتجع')
  })
})

describe('the debit-notes page', () => {
  test('shows each note with its line count and opens its lines', async () => {
    const saleId = await sell([{ product: 1, qty: 2 }, { product: 2, qty: 1 }])
    const [a, b] = t.saleLineIds(saleId)
    await createDebitNote({
      sale_id: saleId, reason: 'فرق سعر', payment_method: 'card', provider: 'nearpay', payment_reference: 'T-77',
      items: [{ sale_item_id: a, quantity: 2, unit_price: 5 }, { sale_item_id: b, quantity: 1, unit_price: 1 }],
    })
    await show(DebitNotesView)
    const row = view.find('[data-note="DBN-000001"]').text()
    expect(row).toContain('INV-000001')
    expect(row).toContain('بطاقة')
    expect(row).toContain('12.65 ر.س')
    await search('debit-notes', 'nearpay')
    expect(rowsOf('data-note')).toEqual(['DBN-000001'])
    await search('debit-notes', 't-77')
    expect(rowsOf('data-note')).toEqual(['DBN-000001'])

    await view.find('[data-test="debit-note-view"]').trigger('click')
    await flushPromises()
    const details = text('debit-note-details')
    expect(details).toContain('الفاتورة: INV-000001')
    expect(view.findAll('[data-test="debit-note-lines"] tbody tr').map((tr) => tr.text())).toEqual([
      expect.stringContaining('قهوة'),
      expect.stringContaining('كعك'),
    ])
  })
})
