// Purchases over a real SQLite: line and invoice totals, payment status at the shown precision,
// stock added only when received, and the whole purchase stored or nothing of it.
import { describe, expect, test } from 'vitest'
import { useBackOfficeDb } from './backOffice'
import { addProduct } from '../pos/catalogue'
import {
  createPurchase,
  listPurchaseItems,
  listPurchases,
  type PurchaseInput,
  type PurchaseLineInput,
} from '../../src/backoffice'

const db = useBackOfficeDb()
const stock = (productId: number, warehouseId = 1) =>
  db.one<{ quantity: number } | undefined>(
    'SELECT quantity FROM product_warehouses WHERE product_id = ? AND warehouse_id = ?',
    productId,
    warehouseId,
  )?.quantity
const line = (product_id: number, quantity: number, unit_cost: number, extra: Partial<PurchaseLineInput> = {}) => ({
  product_id, quantity, unit_cost, discount: 0, tax_rate: 15, ...extra,
})
const buy = (items: PurchaseLineInput[], extra: Partial<PurchaseInput> = {}) =>
  createPurchase({ warehouse_id: 1, items, ...extra })
const seedProducts = () => {
  addProduct(db.env.shell.sqlite(), { id: 1, name: 'Flour', stock: 4 })
  addProduct(db.env.shell.sqlite(), { id: 2, name: 'Sugar', stock: null })
}

describe('a received purchase', () => {
  test('two lines with an extra discount: totals, lines, stock and audit', async () => {
    seedProducts()
    db.addSupplier(7, 'Ali', 'Ali Trading')
    const purchase = await buy(
      [line(1, 10, 5, { discount: 5 }), line(2, 3, 20, { tax_rate: 5, project_item_id: ' i1 ' })],
      { supplier_id: 7, discount: 10, paid_amount: 50, invoice_no: ' INV-9 ', invoice_date: '2026-02-03', notes: '  ' },
    )
    // lines: 50 − 5 = 45 (+ 6.75 tax); 60 (+ 3 tax)
    expect({
      subtotal: purchase.subtotal,
      discount: purchase.discount,
      tax: purchase.tax_total,
      grand: purchase.grand_total,
      due: purchase.due_amount,
      status: purchase.payment_status,
    }).toEqual({ subtotal: 110, discount: 15, tax: 9.75, grand: 104.75, due: 54.75, status: 'partial' })
    expect(purchase).toMatchObject({
      reference_no: 'PUR-000001', supplier_id: 7, warehouse_id: 1, invoice_no: 'INV-9', invoice_date: '2026-02-03',
      paid_amount: 50, purchase_status: 'received', notes: null, created_by: null, project_id: null,
    })
    expect(await listPurchases()).toEqual([purchase])
    const items = await listPurchaseItems(purchase.id)
    expect(items.map((i) => [i.product_name, i.price_before_tax, i.tax_amount, i.subtotal, i.project_item_id])).toEqual([
      ['Flour', 45, 6.75, 51.75, null],
      ['Sugar', 60, 3, 63, 'i1'],
    ])
    expect([stock(1), stock(2)]).toEqual([14, 3])
    const audit = db.one<{ description: string; new_values: string }>("SELECT description, new_values FROM audit_logs WHERE entity_type = 'purchase'")
    expect(audit.description).toBe('تم إنشاء فاتورة شراء PUR-000001')
    expect(JSON.parse(audit.new_values)).toMatchObject({ reference_no: 'PUR-000001', supplier_id: 7, warehouse_id: 1, grand_total: 104.75 })
  })

  test('two lines of one product add twice; a line discount above its value still adds its quantity', async () => {
    seedProducts()
    const purchase = await buy([line(1, 2, 3, { discount: 100 }), line(1, 1, 10)])
    expect(purchase).toMatchObject({ subtotal: 16, discount: 100, tax_total: 1.5, grand_total: 0, payment_status: 'unpaid' })
    expect(stock(1)).toBe(7)
  })

  test('a pending purchase stores its lines and adds no stock', async () => {
    seedProducts()
    const purchase = await buy([line(1, 5, 2), line(2, 1, 1)], { purchase_status: 'pending' })
    expect((await listPurchaseItems(purchase.id))).toHaveLength(2)
    expect([stock(1), stock(2)]).toEqual([4, undefined])
  })

  test('given line tax, line total and invoice tax replace the computed ones', async () => {
    seedProducts()
    const purchase = await buy([line(1, 1, 100, { tax_amount: 7, subtotal: 110 }), line(2, 1, 10, { tax_amount: null })], { tax_total: 20 })
    expect((await listPurchaseItems(purchase.id)).map((i) => [i.tax_amount, i.price_after_tax, i.subtotal])).toEqual([
      [7, 110, 110],
      [0, 10, 10],
    ])
    expect([purchase.tax_total, purchase.grand_total]).toEqual([20, 130])
  })
})

describe('paying a purchase', () => {
  test.each([
    ['paid in full', [line(1, 1, 100)], {}, 115, 'paid', 0],
    ['paid what a total of 11.4885 shows', [line(1, 1, 9.99)], {}, 11.49, 'paid', 0],
    ['nothing paid', [line(1, 1, 100)], {}, 0, 'unpaid', 115],
    ['a zero total', [line(1, 1, 0)], {}, 0, 'unpaid', 0],
    ['a negative payment', [line(1, 1, 10, { tax_rate: 0 })], {}, -5, 'unpaid', 10],
  ])('%s', async (_case, items, extra, paid_amount, status, due) => {
    seedProducts()
    const purchase = await buy(items, { ...extra, paid_amount })
    expect([purchase.payment_status, purchase.due_amount]).toEqual([status, due])
  })

  test('a payment above the total as shown is refused after the reference was drawn; nothing is stored', async () => {
    seedProducts()
    await expect(buy([line(1, 1, 9.99)], { paid_amount: 11.5 })).rejects.toThrow('المبلغ المدفوع أكبر من إجمالي فاتورة الشراء')
    await expect(buy([line(1, 1, 10)], { discount: 50, paid_amount: 0.01 })).rejects.toThrow('المبلغ المدفوع أكبر من إجمالي فاتورة الشراء')
    expect([db.count('purchases'), db.count('purchase_items'), stock(1), db.nextNumber('purchase')]).toEqual([0, 0, 4, 3])
  })
})

describe('refusals', () => {
  test.each([
    [{ project_id: 'missing' }, [line(1, 1, 1)], 'المشروع المحدد غير موجود'],
    [{ warehouse_id: 0 }, [line(1, 1, 1)], 'المستودع مطلوب'],
    [{ warehouse_id: Number.NaN }, [line(1, 1, 1)], 'المستودع مطلوب'],
    [{}, [], 'أضف صنفًا واحدًا على الأقل'],
    [{}, [line(1, 1, 1), line(0, 1, 1)], 'أحد أصناف المشتريات غير صحيح'],
    [{}, [line(1, 0, 1)], 'كمية الشراء يجب أن تكون أكبر من صفر'],
    [{}, [line(1, Number.NaN, 1)], 'كمية الشراء يجب أن تكون أكبر من صفر'],
    [{}, [line(1, 1, -1)], 'سعر تكلفة الصنف غير صحيح'],
  ])('%j with %j: "%s" and no reference used', async (extra, items, text) => {
    seedProducts()
    await expect(buy(items, extra)).rejects.toThrow(text)
    expect([db.count('purchases'), db.nextNumber('purchase')]).toEqual([0, 1])
  })

  test('a line the database refuses (unknown product) leaves no purchase, no line and no stock', async () => {
    seedProducts()
    await expect(buy([line(1, 3, 1), line(99, 1, 1)])).rejects.toThrow(/FOREIGN KEY/)
    expect([db.count('purchases'), db.count('purchase_items'), stock(1)]).toEqual([0, 0, 4])
  })

  test('project fields are written with the purchase itself', async () => {
    seedProducts()
    db.addProject('p1', ['i1'])
    const purchase = await buy([line(1, 1, 1, { project_item_id: 'i1' })], { project_id: ' p1 ', created_by: 3 })
    expect(db.one('SELECT project_id, created_by FROM purchases WHERE id = ?', purchase.id)).toEqual({ project_id: 'p1', created_by: 3 })
    expect(db.one('SELECT project_item_id FROM purchase_items')).toEqual({ project_item_id: 'i1' })
  })

  test('no invoice date stores the creation time', async () => {
    seedProducts()
    const purchase = await buy([line(1, 1, 1)], { invoice_date: null })
    expect(purchase.invoice_date).toBe(purchase.created_at)
  })
})
