// Returns over a real SQLite: what a return stores (lines, stock back, the cash refund, its
// credit note), the refusals before anything is written, what a returned unit is refunded at,
// fractional quantities, and a failing write that leaves nothing behind.
import { beforeEach, describe, expect, test } from 'vitest'
import {
  createCreditNoteForReturn,
  createSaleReturn,
  getCreditNoteByReturn,
  getSaleReturn,
  listCreditNotes,
  listSaleItemsWithProducts,
  listSaleReturns,
  returnedQuantity,
  type SaleReturnInput,
} from '../../src/documents'
import { createLocalSale, type CartLine } from '../../src/pos'
import { buildSalePayload } from '../../src/pos/salePayload'
import type { SaleDiscountEntry, VatRule } from '../../src/pos/saleMoney'
import { saleRequest } from '../pos/catalogue'
import { addShift, failWritesTo, sell, sellOneLine, MAIN_WAREHOUSE, useDocumentsDatabase } from './documentsFixture'

const { sqlite, t } = useDocumentsDatabase()

const returnOf = (saleId: string, items: SaleReturnInput['items'], extra: Partial<SaleReturnInput> = {}) =>
  createSaleReturn({ sale_id: saleId, warehouse_id: MAIN_WAREHOUSE, items, ...extra })

describe('a return', () => {
  test('partial, refunded in cash: its lines, the stock back, the refund on the shift and its credit note', async () => {
    addShift(sqlite(), 'shift-1')
    const saleId = await sell([{ product: 1, qty: 3 }, { product: 3, qty: 1, price: 50 }])
    const [coffeeLine, serviceLine] = t.saleLineIds(saleId)

    const created = await returnOf(
      saleId,
      [
        { product_id: 1, sale_item_id: coffeeLine, quantity: 2 },
        { product_id: 3, quantity: 1 },
      ],
      { shift_id: ' shift-1 ', refund_method: ' CASH ', reason: '  تالف  ', created_by: 4 },
    )

    expect(created).toMatchObject({
      reference_no: 'RET-000001', credit_note_reference_no: 'CRN-000001', sale_id: saleId,
      warehouse_id: 1, total_amount: 80.5, refund_amount: 80.5, reason: 'تالف', created_by: 4,
    })
    expect(t.rows('SELECT sale_item_id, product_id, quantity, unit_price, tax_amount, subtotal, tax_rate FROM sale_return_items ORDER BY id')).toEqual([
      { sale_item_id: coffeeLine, product_id: 1, quantity: 2, unit_price: 10, tax_amount: 3, subtotal: 23, tax_rate: 0 },
      { sale_item_id: serviceLine, product_id: 3, quantity: 1, unit_price: 50, tax_amount: 7.5, subtotal: 57.5, tax_rate: 0 },
    ])
    // 100 − 3 sold + 2 back; the service keeps no stock.
    expect([t.stock(1), t.stock(3)]).toEqual([99, undefined])
    expect(t.rows('SELECT shift_id, type, amount, reference_type, reference_id, description, created_by FROM cash_movements')).toEqual([
      { shift_id: 'shift-1', type: 'refund', amount: 80.5, reference_type: 'sale_return', reference_id: created.id,
        description: 'استرداد مرتجع RET-000001', created_by: 4 },
    ])
    expect(t.rows<{ expected_cash: number }>('SELECT expected_cash FROM shifts')[0].expected_cash).toBe(-80.5)

    const note = await getCreditNoteByReturn(created.id)
    expect(note).toMatchObject({ reference_no: 'CRN-000001', sale_id: saleId, subtotal: 70, tax_total: 10.5, grand_total: 80.5, reason: 'تالف', created_by: 4 })
    expect(t.rows('SELECT action, entity_type, user_id, description FROM audit_logs ORDER BY id')).toEqual([
      { action: 'create', entity_type: 'cash_movement', user_id: 4, description: 'استرداد مرتجع RET-000001' },
      { action: 'create', entity_type: 'credit_note', user_id: 4, description: 'تم إنشاء الإشعار الدائن CRN-000001' },
      { action: 'create', entity_type: 'sale_return', user_id: 4, description: 'تم إنشاء المرتجع RET-000001' },
    ])
    expect(await returnedQuantity(saleId, coffeeLine, 1)).toBe(2)
    expect(await returnedQuantity(saleId, null, 3)).toBe(1)
  })

  test('whole, without a shift: refunded in full with no cash movement; a zero refund moves no cash either', async () => {
    addShift(sqlite(), 'shift-1')
    const saleId = await sell([{ product: 1, qty: 2 }, { product: 2, qty: 1 }])
    const full = await returnOf(saleId, [{ product_id: 1, quantity: 2 }, { product_id: 2, quantity: 1 }], { refund_method: 'cash' })
    expect(full).toMatchObject({ total_amount: 34.5, refund_amount: 34.5, reason: null, created_by: null })
    expect([t.stock(1), t.stock(2)]).toEqual([100, 100])

    const other = await sell([{ product: 1 }])
    await returnOf(other, [{ product_id: 1, quantity: 1 }], { shift_id: 'shift-1', refund_method: 'cash', refund_amount: 0 })
    expect(t.count('cash_movements')).toBe(0)
    expect(t.count('credit_notes')).toBe(2)
  })

  test('a stock row the warehouse lost is made again by the return', async () => {
    const saleId = await sell([{ product: 2, qty: 1 }])
    sqlite().prepare('DELETE FROM product_warehouses WHERE product_id = 2').run()
    await returnOf(saleId, [{ product_id: 2, quantity: 1 }])
    expect(t.stock(2)).toBe(1)
  })
})

describe('refusals', () => {
  let saleId: string
  let lines: number[]
  beforeEach(async () => {
    addShift(sqlite(), 'open-shift')
    addShift(sqlite(), 'closed-shift', 'closed')
    saleId = await sell([{ product: 1, qty: 3 }, { product: 1, qty: 1 }, { product: 2, qty: 2 }])
    lines = t.saleLineIds(saleId)
    await returnOf(saleId, [{ product_id: 1, sale_item_id: lines[0], quantity: 2 }])
  })

  type Case = [string, () => SaleReturnInput, string]
  const cases: Case[] = [
    ['no sale', () => ({ sale_id: '  ', warehouse_id: 1, items: [{ product_id: 2, quantity: 1 }] }), 'الفاتورة الأصلية مطلوبة'],
    ['no warehouse', () => ({ sale_id: saleId, warehouse_id: 0, items: [{ product_id: 2, quantity: 1 }] }), 'المستودع مطلوب'],
    ['no lines', () => ({ sale_id: saleId, warehouse_id: 1, items: [] }), 'أضف صنفًا واحدًا على الأقل للمرتجع'],
    ['an unknown sale', () => ({ sale_id: 'nope', warehouse_id: 1, items: [{ product_id: 2, quantity: 1 }] }), 'الفاتورة الأصلية غير موجودة'],
    ['another warehouse', () => ({ sale_id: saleId, warehouse_id: 2, items: [{ product_id: 2, quantity: 1 }] }), 'المستودع لا يطابق مستودع الفاتورة الأصلية'],
    ['a line without product', () => ({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 0, quantity: 1 }] }), 'أحد أصناف المرتجع غير صحيح'],
    ['a quantity of 0', () => ({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 2, quantity: 0 }] }), 'كمية المرتجع يجب أن تكون أكبر من صفر'],
    ['a quantity that is no number', () => ({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 2, quantity: 'abc' as unknown as number }] }), 'كمية المرتجع يجب أن تكون أكبر من صفر'],
    ['two lines of the product and no sale line', () => ({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 1, quantity: 1 }] }),
      'يوجد أكثر من بند لنفس المنتج في الفاتورة؛ يجب تحديد بند الفاتورة المراد إرجاعه'],
    ['a product the sale lacks', () => ({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 3, quantity: 1 }] }), 'الصنف غير موجود في الفاتورة الأصلية'],
    ['a sale line of another product', () => ({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 2, sale_item_id: lines[0], quantity: 1 }] }),
      'الصنف غير موجود في الفاتورة الأصلية'],
    ['more than is left of a line', () => ({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 1, sale_item_id: lines[0], quantity: 1.5 }] }),
      'كمية المرتجع للصنف قهوة أكبر من الكمية المتاحة للمرتجع'],
    ['two lines of one request that together take more than is left', () => ({
      sale_id: saleId, warehouse_id: 1,
      items: [{ product_id: 2, quantity: 1.5 }, { product_id: 2, sale_item_id: lines[2], quantity: 1 }],
    }), 'كمية المرتجع للصنف كعك أكبر من الكمية المتاحة للمرتجع'],
    ['a refund above the return', () => ({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 2, quantity: 1 }], refund_amount: 11.51 }),
      'مبلغ الاسترداد أكبر من قيمة المرتجع'],
    ['a cash refund on a closed shift', () => ({
      sale_id: saleId, warehouse_id: 1, items: [{ product_id: 2, quantity: 1 }], shift_id: 'closed-shift', refund_method: 'cash',
    }), 'لا يمكن تسجيل حركة على وردية مغلقة'],
    ['a cash refund on a shift that does not exist', () => ({
      sale_id: saleId, warehouse_id: 1, items: [{ product_id: 2, quantity: 1 }], shift_id: 'gone', refund_method: 'cash',
    }), 'الوردية غير موجودة'],
  ]

  test.each(cases)('%s is refused before anything is written or numbered', async (_case, input, message) => {
    const before = { counters: t.counters(), stock: [t.stock(1), t.stock(2)], audits: t.count('audit_logs') }
    await expect(createSaleReturn(input())).rejects.toThrow(message)
    expect(t.counters()).toEqual(before.counters)
    expect([t.stock(1), t.stock(2)]).toEqual(before.stock)
    expect([t.count('sale_returns'), t.count('sale_return_items'), t.count('credit_notes'), t.count('cash_movements')]).toEqual([1, 1, 1, 0])
    expect(t.count('audit_logs')).toBe(before.audits)
  })

  test('the last unit of a line is still returnable, and then the line is spent', async () => {
    await returnOf(saleId, [{ product_id: 1, sale_item_id: lines[0], quantity: 1 }])
    await expect(returnOf(saleId, [{ product_id: 1, sale_item_id: lines[0], quantity: 0.5 }])).rejects.toThrow('أكبر من الكمية المتاحة')
    await expect(returnOf(saleId, [{ product_id: 1, sale_item_id: lines[1], quantity: 1 }])).resolves.toMatchObject({ reference_no: 'RET-000003' })
  })

  test('a line whose product is gone is named by its product id', async () => {
    sqlite().prepare("UPDATE products SET name = '  ' WHERE id = 2").run()
    await expect(returnOf(saleId, [{ product_id: 2, quantity: 3 }])).rejects.toThrow('كمية المرتجع للصنف 2 أكبر')
  })
})

describe('what a returned unit is refunded at', () => {
  // Each sale line as the sale screen stores it; the refund is the share of what was paid.
  test.each([
    ['prices exclusive, 10.00 off a 100.00 line', { qty: 1, price: 100, discount: 10, rate: 15, tax: 13.5, subtotal: 90 }, 1, 90, 13.5, 103.5],
    ['prices inclusive, 11.50 off a 115.00 line', { qty: 1, price: 90, discount: 11.5, rate: 15, tax: 13.5, subtotal: 90 }, 1, 90, 13.5, 103.5],
    ['VAT off, two of 12.50 with 5.00 off', { qty: 2, price: 12.5, discount: 5, rate: 0, tax: 0, subtotal: 20 }, 1, 10, 0, 10],
    ['one of three with a discount share of 3.33', { qty: 3, price: 10, discount: 3.33, rate: 15, tax: 4.0, subtotal: 26.67 }, 1, 8.89, 1.3333333, 10.2233333],
  ])('%s', async (_case, line, quantity, unitPrice, tax, refund) => {
    const saleId = await sellOneLine({ product: 1, ...line })
    const created = await returnOf(saleId, [{ product_id: 1, quantity }])
    expect(created.total_amount).toBeCloseTo(refund, 6)
    expect(created.refund_amount).toBe(created.total_amount)
    const [stored] = t.rows<{ unit_price: number; tax_amount: number; subtotal: number }>('SELECT unit_price, tax_amount, subtotal FROM sale_return_items')
    expect(stored.unit_price).toBeCloseTo(unitPrice, 6)
    expect(stored.tax_amount).toBeCloseTo(tax, 6)
    const note = (await getCreditNoteByReturn(created.id))!
    expect([note.grand_total, note.tax_total]).toEqual([stored.subtotal, stored.tax_amount])
    expect(note.subtotal).toBeCloseTo(refund - tax, 6)
  })

  // Carts priced by the sale screen itself: returning everything gives back what the sale cost.
  test.each([
    ['prices exclusive, 10.00 off', { enabled: true, rate: 15, prices_include_tax: false }, { type: 'fixed', value: 10 }],
    ['prices inclusive, 7 % off', { enabled: true, rate: 15, prices_include_tax: true }, { type: 'percentage', value: 7 }],
    ['VAT off, 3.33 off', { enabled: false, rate: 15, prices_include_tax: false }, { type: 'fixed', value: 3.33 }],
  ] as Array<[string, VatRule, SaleDiscountEntry]>)('a whole sale returned refunds its grand total: %s', async (_case, vat, discount) => {
    const cart: CartLine[] = [
      { id: 1, price: 12.35, quantity: 3, kitchen_note: '', warehouse_id: 1, warehouse_stock: 100 },
      { id: 2, price: 7.9, quantity: 1, kitchen_note: '', warehouse_id: 1, warehouse_stock: 100 },
    ]
    const payload = buildSalePayload({
      lines: cart, discount, vat, warehouseId: 1, customerId: null, orderType: 'takeaway', tableName: '', guests: 1,
      paidAmount: 0, paymentMode: 'Cash', paymentNote: '',
    })
    const saleId = await createLocalSale(saleRequest(payload))
    const created = await returnOf(saleId, [{ product_id: 1, quantity: 3 }, { product_id: 2, quantity: 1 }])
    expect(created.total_amount).toBeCloseTo(Number(payload.grand_total), 6)
    const note = (await getCreditNoteByReturn(created.id))!
    expect(note.tax_total).toBeCloseTo((payload.tax ?? []).reduce((a: number, b) => a + Number(b), 0), 6)
  })

  test('a project sale, whose line subtotal holds its VAT, refunds that subtotal', async () => {
    const saleId = await sellOneLine({ product: 1, qty: 2, price: 57.5, discount: 5, rate: 15, tax: 16.5, subtotal: 126.5 })
    sqlite().prepare("UPDATE sales SET project_id = 'prj-1' WHERE id = ?").run(saleId)
    const created = await returnOf(saleId, [{ product_id: 1, quantity: 1 }])
    expect(created.total_amount).toBeCloseTo(63.25, 6)
    expect(t.rows('SELECT unit_price, tax_amount FROM sale_return_items')).toEqual([{ unit_price: 55, tax_amount: 8.25 }])
  })

  test('amounts the caller gives are stored as given; a negative VAT counts as 0', async () => {
    const saleId = await sell([{ product: 2, qty: 2 }])
    const created = await returnOf(saleId, [{ product_id: 2, quantity: 1, unit_price: 8, tax_amount: -1 }])
    expect(created.total_amount).toBe(8)
    expect(t.rows('SELECT unit_price, tax_amount, subtotal FROM sale_return_items')).toEqual([{ unit_price: 8, tax_amount: 0, subtotal: 8 }])
  })
})

test('fractions compare at 6 decimals: after 0.1 of a 0.3 line, the last 0.2 is returnable and then nothing is', async () => {
  const saleId = await sell([{ product: 1, qty: 0.3, price: 100 }])
  await returnOf(saleId, [{ product_id: 1, quantity: 0.1 }])
  const last = await returnOf(saleId, [{ product_id: 1, quantity: 0.2 }])
  expect(t.rows('SELECT quantity FROM sale_return_items WHERE return_id = ?', last.id)).toEqual([{ quantity: 0.2 }])
  await expect(returnOf(saleId, [{ product_id: 1, quantity: 0.000001 }])).rejects.toThrow('أكبر من الكمية المتاحة للمرتجع')
  expect(t.stock(1)).toBeCloseTo(100, 9)
})

describe('a write that fails half-way', () => {
  // Each row names the statement of the return's batch that fails.
  test.each([
    ['a return line', 'sale_return_items', 'INSERT'],
    ['the stock back', 'product_warehouses', 'UPDATE'],
    ['the refund movement', 'cash_movements', 'INSERT'],
    ["the shift's expected cash", 'shifts', 'UPDATE'],
    ['the credit note', 'credit_notes', 'INSERT'],
  ] as const)('at %s leaves nothing of the return', async (_case, table, on) => {
    addShift(sqlite(), 'shift-1')
    const saleId = await sell([{ product: 1, qty: 2 }, { product: 2 }])
    failWritesTo(sqlite(), table, on)
    await expect(
      returnOf(saleId, [{ product_id: 1, quantity: 2 }, { product_id: 2, quantity: 1 }], { shift_id: 'shift-1', refund_method: 'cash' }),
    ).rejects.toThrow('forced failure')
    expect(['sale_returns', 'sale_return_items', 'credit_notes', 'cash_movements', 'audit_logs'].map(t.count)).toEqual([0, 0, 0, 0, 0])
    expect([t.stock(1), t.stock(2)]).toEqual([98, 99])
    expect(t.rows('SELECT expected_cash FROM shifts')).toEqual([{ expected_cash: 0 }])
  })
})

describe('credit notes and readers', () => {
  test('one credit note per return: asking again answers it and draws no number', async () => {
    const saleId = await sell([{ product: 1 }])
    const created = await returnOf(saleId, [{ product_id: 1, quantity: 1 }])
    const first = await createCreditNoteForReturn(created.id)
    const again = await createCreditNoteForReturn(created.id, 9)
    expect(again).toEqual(first)
    expect(first.reference_no).toBe('CRN-000001')
    expect(t.counters().credit_note).toBe(2)
    await expect(createCreditNoteForReturn('nope')).rejects.toThrow('عملية المرتجع غير موجودة')
  })

  test('a return stored without its note gets one over its lines, with the user given or its own', async () => {
    const saleId = await sell([{ product: 1, qty: 3 }])
    const created = await returnOf(saleId, [{ product_id: 1, quantity: 1, subtotal: 11.5, tax_amount: 1.5 }], { created_by: 2 })
    sqlite().prepare('INSERT INTO sale_return_items (return_id, sale_item_id, product_id, quantity, subtotal, tax_amount, created_at) VALUES (?, NULL, 1, 2, 23, 3, ?)').run(created.id, 'now')
    sqlite().prepare('DELETE FROM credit_notes').run()
    const note = await createCreditNoteForReturn(created.id)
    expect(note).toMatchObject({ reference_no: 'CRN-000002', grand_total: 34.5, tax_total: 4.5, subtotal: 30, created_by: 2 })
  })

  test('the readers answer returns and notes newest first, with the credit note state on one return', async () => {
    const saleA = await sell([{ product: 1, qty: 2 }])
    const saleB = await sell([{ product: 2 }])
    const first = await returnOf(saleA, [{ product_id: 1, quantity: 1 }])
    const second = await returnOf(saleB, [{ product_id: 2, quantity: 1 }], { created_by: 3 })
    sqlite().prepare("UPDATE sale_returns SET created_at = '2020-01-01' WHERE id = ?").run(first.id)
    sqlite().prepare("UPDATE credit_notes SET created_at = '2020-01-01' WHERE sale_return_id = ?").run(first.id)

    expect((await listSaleReturns()).map((r) => r.reference_no)).toEqual(['RET-000002', 'RET-000001'])
    expect((await listCreditNotes()).map((n) => n.reference_no)).toEqual(['CRN-000002', 'CRN-000001'])
    expect((await listCreditNotes(`  ${saleA} `)).map((n) => n.reference_no)).toEqual(['CRN-000001'])
    expect(await getSaleReturn(second.id)).toMatchObject({
      reference_no: 'RET-000002', created_by: 3, credit_note_reference_no: 'CRN-000002', zatca_status: 'pending',
      zatca_qr: null, zatca_icv: null, zatca_last_error: null,
    })
    expect(await getSaleReturn('nope')).toBeNull()
    const items = await listSaleItemsWithProducts(saleA)
    expect(items).toEqual([expect.objectContaining({ product_id: 1, quantity: 2, unit_price: 10, product_name: 'قهوة', product_code: '' })])
  })
})
