// What the return dialog reads and works out, over a real SQLite: the sales that still have
// something to return (searched through a bound pattern), the lines of one sale with what is
// left of each, the typed quantities, and the total that createSaleReturn is handed.
import { describe, expect, test } from 'vitest'
import { createSaleReturn } from '../../src/documents'
import { findOpenShiftId } from '../../src/documents/dialogSales'
import {
  clampReturnQuantity,
  loadReturnStep,
  returnLineInputs,
  returnTotal,
  searchReturnableSales,
} from '../../src/documents/returnDialog'
import { addShift, sell, sellOneLine, useDocumentsDatabase } from './documentsFixture'

const { sqlite, t } = useDocumentsDatabase()

function addCustomer(id: number, name: string, phone: string): void {
  sqlite()
    .prepare('INSERT INTO customers (id, name, phone, email, payload, updated_at) VALUES (?, ?, ?, NULL, ?, ?)')
    .run(id, name, phone, JSON.stringify({ id, name, phone }), 'now')
}

describe('the sales list', () => {
  test('drops sales with nothing left to return and counts what is left of the others', async () => {
    const spent = await sell([{ product: 1, qty: 1 }])
    await createSaleReturn({ sale_id: spent, warehouse_id: 1, items: [{ product_id: 1, quantity: 1 }] })
    const partly = await sell([{ product: 1, qty: 3 }, { product: 2, qty: 0.5 }])
    await createSaleReturn({ sale_id: partly, warehouse_id: 1, items: [{ product_id: 1, quantity: 1 }] })

    const listed = await searchReturnableSales('')
    expect(listed.map((s) => [s.reference_no, s.returnable_quantity])).toEqual([['INV-000002', 2.5]])
    expect(listed[0]).toMatchObject({ payment_label: 'Cash', paid_by_nearpay: false, customer_name: null })
  })

  test('finds sales by reference in any case, customer name or phone; other text only ever matches', async () => {
    addCustomer(5, 'سارة', '0551234567')
    await sell([{ product: 1 }])
    await sell([{ product: 2 }], { customer_id: 5 })
    await sell([{ product: 1 }], { payment_provider: 'nearpay', payment_mode: 'Credit Card', customer: { name: 'زائر', phone: '0500000000' } })

    const refs = async (text: string) => (await searchReturnableSales(text)).map((s) => s.reference_no)
    expect(await refs(' inv-000001 ')).toEqual(['INV-000001'])
    expect(await refs('سارة')).toEqual(['INV-000002'])
    expect(await refs('055123')).toEqual(['INV-000002'])
    expect(await refs("' OR 1=1 --")).toEqual([])
    const [card] = await searchReturnableSales('INV-000003')
    expect(card).toMatchObject({ paid_by_nearpay: true, payment_label: 'Credit Card', customer_name: 'زائر', customer_phone: '0500000000' })
  })

  test('the open shift is the one opened last, whoever opened it', async () => {
    expect(await findOpenShiftId()).toBeNull()
    addShift(sqlite(), 'morning', 'open', '2026-01-01T06:00:00.000Z', 1)
    addShift(sqlite(), 'evening', 'open', '2026-01-01T14:00:00.000Z', 2)
    addShift(sqlite(), 'night', 'closed', '2026-01-01T22:00:00.000Z', 3)
    expect(await findOpenShiftId()).toBe('evening')
  })
})

describe('the return step', () => {
  test('shows each line with what was sold, returned and is left', async () => {
    const saleId = await sell([{ product: 1, qty: 3 }, { product: 2, qty: 1 }])
    const [first] = t.saleLineIds(saleId)
    await createSaleReturn({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 1, sale_item_id: first, quantity: 2 }] })
    sqlite().prepare("UPDATE products SET name = NULL WHERE id = 2").run()

    const step = (await loadReturnStep(saleId))!
    expect(step.reference_no).toBe('INV-000001')
    expect(step.lines.map((l) => [l.name, l.sold, l.returned, l.returnable, l.unit_price, l.tax_rate])).toEqual([
      ['قهوة', 3, 2, 1, 10, 15],
      [null, 1, 0, 1, 10, 15],
    ])
    expect(step.lines[0].line_total).toBeCloseTo(34.5, 9)
    expect(await loadReturnStep('gone')).toBeNull()
  })

  test.each([
    ['a number above what is left', 7, 3],
    ['text that is no number', 'abc', 0],
    ['a fraction', '1.5', 1.5],
    ['a negative number', -2, 0],
  ])('a typed quantity: %s', (_case, typed, kept) => {
    expect(clampReturnQuantity(typed, 3)).toBe(kept)
  })

  test('after 0.1 of a 0.3 line, 0.2 is left, and a typed 0.2 stays 0.2', async () => {
    const saleId = await sell([{ product: 1, qty: 0.3 }])
    await createSaleReturn({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 1, quantity: 0.1 }] })
    const step = (await loadReturnStep(saleId))!
    expect(step.lines[0].returnable).toBe(0.2)
    expect(clampReturnQuantity('0.2', step.lines[0].returnable)).toBe(0.2)
  })

  test('the total of 2 at 10.00 and 15 % is 23.00, sent as VAT 3 and subtotal 23', async () => {
    const saleId = await sell([{ product: 1, qty: 3 }, { product: 2, qty: 1 }])
    const step = (await loadReturnStep(saleId))!
    const chosen = new Map([[step.lines[0].id, 2]])
    expect(returnTotal(step, chosen)).toBeCloseTo(23, 9)
    expect(returnLineInputs(step, chosen)).toEqual([
      { sale_item_id: step.lines[0].id, product_id: 1, quantity: 2, unit_price: 10, tax_amount: 3, subtotal: 23 },
    ])
  })

  test('a discounted line is refunded at what was paid: 103.50 for a 100.00 line with 10.00 off', async () => {
    const saleId = await sellOneLine({ product: 1, qty: 1, price: 100, discount: 10, rate: 15, tax: 13.5, subtotal: 90 })
    const step = (await loadReturnStep(saleId))!
    const chosen = new Map([[step.lines[0].id, 1]])
    expect(returnTotal(step, chosen)).toBeCloseTo(103.5, 9)
    const created = await createSaleReturn({ sale_id: saleId, warehouse_id: 1, items: returnLineInputs(step, chosen) })
    expect(created.total_amount).toBe(returnTotal(step, chosen))
  })
})
