// Debit notes over a real SQLite: the amounts of a note, its cash collection on the shift, the
// refusals before anything is written, and a failing write that leaves nothing behind.
import { beforeEach, describe, expect, test } from 'vitest'
import {
  createDebitNote,
  getSaleForDebitNote,
  listDebitNoteItems,
  listDebitNotes,
  type DebitNoteInput,
} from '../../src/documents'
import { addShift, failWritesTo, sell, useDocumentsDatabase } from './documentsFixture'

const { sqlite, t } = useDocumentsDatabase()
let saleId: string
let lines: number[]

beforeEach(async () => {
  addShift(sqlite(), 'shift-1')
  addShift(sqlite(), 'closed-shift', 'closed')
  saleId = await sell([{ product: 1, qty: 2 }, { product: 2, qty: 2 }])
  lines = t.saleLineIds(saleId)
})

const twoLines = () => [
  { sale_item_id: lines[0], quantity: 2, unit_price: 5 },
  { sale_item_id: lines[1], quantity: 2, unit_price: 5 },
]
const note = (extra: Partial<DebitNoteInput> = {}) =>
  createDebitNote({ sale_id: saleId, items: twoLines(), reason: ' فرق سعر ', payment_method: ' Cash ', shift_id: 'shift-1', ...extra })

describe('a debit note', () => {
  test('collected in cash: its lines with VAT at the line rate, the collection on the shift, its audit', async () => {
    const stored = await note({ created_by: 5, payment_reference: ' DBN-1700000000000 ', payment_data: { rrn: '123' } })
    expect(stored).toMatchObject({
      reference_no: 'DBN-000001', sale_id: saleId, subtotal: 20, tax_total: 3, grand_total: 23,
      payment_method: 'cash', payment_reference: 'DBN-1700000000000', provider: null, payment_data: '{"rrn":"123"}',
      reason: 'فرق سعر', created_by: 5,
    })
    expect(t.rows('SELECT sale_item_id, product_id, quantity, unit_price, tax_rate, subtotal, tax_amount, total FROM debit_note_items ORDER BY id')).toEqual([
      { sale_item_id: lines[0], product_id: 1, quantity: 2, unit_price: 5, tax_rate: 15, subtotal: 10, tax_amount: 1.5, total: 11.5 },
      { sale_item_id: lines[1], product_id: 2, quantity: 2, unit_price: 5, tax_rate: 15, subtotal: 10, tax_amount: 1.5, total: 11.5 },
    ])
    expect(t.rows('SELECT type, amount, reference_type, reference_id, description, created_by FROM cash_movements')).toEqual([
      { type: 'sale', amount: 23, reference_type: 'debit_note', reference_id: stored.id, description: 'تحصيل إشعار مدين DBN-000001', created_by: 5 },
    ])
    expect(t.rows('SELECT expected_cash FROM shifts WHERE id = ?', 'shift-1')).toEqual([{ expected_cash: 23 }])
    expect(t.rows('SELECT entity_type, description FROM audit_logs ORDER BY id')).toEqual([
      { entity_type: 'cash_movement', description: 'تحصيل إشعار مدين DBN-000001' },
      { entity_type: 'debit_note', description: 'تم إنشاء الإشعار المدين DBN-000001' },
    ])
    // The stock is not touched.
    expect([t.stock(1), t.stock(2)]).toEqual([98, 98])
  })

  test('by card needs no shift and moves no cash; a text payment record is stored as it is', async () => {
    const stored = await note({ payment_method: 'card', shift_id: null, provider: ' nearpay ', payment_data: '{"status":"approved"}' })
    expect(stored).toMatchObject({ payment_method: 'card', provider: 'nearpay', payment_data: '{"status":"approved"}', payment_reference: null })
    expect(t.count('cash_movements')).toBe(0)
  })

  test('every note may cover the whole quantity of a line, and a line without VAT rate adds none', async () => {
    await note({ items: [{ sale_item_id: lines[0], quantity: 2, unit_price: 1 }] })
    sqlite().prepare("UPDATE sale_items SET payload = json_remove(payload, '$.tax_rate') WHERE id = ?").run(lines[0])
    const second = await note({ items: [{ sale_item_id: lines[0], quantity: 2, unit_price: 1 }] })
    expect([second.reference_no, second.tax_total, second.grand_total]).toEqual(['DBN-000002', 0, 2])
  })

  test('the readers: notes newest first, lines with their product, the sale with its lines', async () => {
    const first = await note()
    const second = await note({ items: [{ sale_item_id: lines[1], quantity: 1, unit_price: 2 }] })
    sqlite().prepare("UPDATE debit_notes SET created_at = '2020-01-01' WHERE id = ?").run(first.id)
    expect((await listDebitNotes()).map((n) => n.reference_no)).toEqual([second.reference_no, first.reference_no])
    expect(await listDebitNotes(' other-sale ')).toEqual([])
    expect((await listDebitNoteItems(first.id)).map((i) => [i.product_name, i.quantity])).toEqual([['قهوة', 2], ['كعك', 2]])
    const { sale, items } = await getSaleForDebitNote(saleId)
    expect(sale).toMatchObject({ id: saleId, warehouse_id: 1, grand_total: 46 })
    expect(items.map((i) => i.id)).toEqual(lines)
    await expect(getSaleForDebitNote('nope')).rejects.toThrow('الفاتورة الأصلية غير موجودة')
  })
})

describe('refusals', () => {
  type Case = [string, () => Partial<DebitNoteInput>, string]
  const cases: Case[] = [
    ['no sale', () => ({ sale_id: ' ' }), 'الفاتورة الأصلية مطلوبة'],
    ['no lines', () => ({ items: [] }), 'أضف بندًا واحدًا على الأقل للإشعار المدين'],
    ['a reason of spaces', () => ({ reason: '   ' }), 'سبب الإشعار المدين مطلوب'],
    ['an unknown sale', () => ({ sale_id: 'nope' }), 'الفاتورة الأصلية غير موجودة'],
    ['a line without sale line', () => ({ items: [{ sale_item_id: 0, quantity: 1, unit_price: 1 }] }), 'بند الفاتورة غير صحيح'],
    ['a negative quantity', () => ({ items: [{ sale_item_id: lines[0], quantity: -1, unit_price: 1 }] }), 'الكمية يجب أن تكون أكبر من صفر'],
    ['an increase of 0', () => ({ items: [{ sale_item_id: lines[0], quantity: 1, unit_price: 0 }] }), 'قيمة الزيادة للوحدة يجب أن تكون أكبر من صفر'],
    ['a line of another sale', () => ({ items: [{ sale_item_id: 999, quantity: 1, unit_price: 1 }] }), 'بند الفاتورة غير موجود في الفاتورة الأصلية'],
    ['more than was sold', () => ({ items: [{ sale_item_id: lines[1], quantity: 12, unit_price: 1 }] }), 'كمية الإشعار المدين للصنف كعك أكبر من الكمية الأصلية'],
    ['no payment method', () => ({ payment_method: ' ' }), 'طريقة الدفع مطلوبة'],
    ['cash without a shift', () => ({ shift_id: '  ' }), 'الوردية مطلوبة عند تحصيل الإشعار المدين نقدًا'],
    ['cash on a closed shift', () => ({ shift_id: 'closed-shift' }), 'لا يمكن تسجيل حركة على وردية مغلقة'],
    ['cash on a shift that does not exist', () => ({ shift_id: 'gone' }), 'الوردية غير موجودة'],
  ]
  test.each(cases)('%s is refused before anything is written or numbered', async (_case, change, message) => {
    const counters = t.counters()
    await expect(note(change())).rejects.toThrow(message)
    expect(t.counters()).toEqual(counters)
    expect(['debit_notes', 'debit_note_items', 'cash_movements', 'audit_logs'].map(t.count)).toEqual([0, 0, 0, 0])
  })
})

describe('a write that fails half-way', () => {
  test.each([
    ['a line', 'debit_note_items', 'INSERT'],
    ['the collection', 'cash_movements', 'INSERT'],
    ["the shift's expected cash", 'shifts', 'UPDATE'],
  ] as const)('at %s leaves nothing of the note', async (_case, table, on) => {
    failWritesTo(sqlite(), table, on)
    await expect(note()).rejects.toThrow('forced failure')
    expect(['debit_notes', 'debit_note_items', 'cash_movements', 'audit_logs'].map(t.count)).toEqual([0, 0, 0, 0])
    expect(t.rows('SELECT expected_cash FROM shifts WHERE id = ?', 'shift-1')).toEqual([{ expected_cash: 0 }])
  })
})
