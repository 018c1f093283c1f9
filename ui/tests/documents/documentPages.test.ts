// The data of the sales, returns and debit-note pages over a real SQLite: the naming rules as
// tables, the documents of a sale in their order, chunked reading of many sales, and the rows of
// the returns and debit-note pages with their related references and counts.
import { describe, expect, test } from 'vitest'
import { createDebitNote, createSaleReturn } from '../../src/documents'
import {
  debitNotePaymentLabel,
  filterByText,
  paymentState,
  salePaymentLabel,
} from '../../src/documents/documentLabels'
import { loadDebitNoteRows, loadReturnRows } from '../../src/documents/documentHistory'
import {
  documentsOfAllSales,
  listSaleDetailLines,
  loadFirstSales,
  loadSalesChunk,
  saleDetailLine,
} from '../../src/documents/salesHistory'
import { addShift, sell, useDocumentsDatabase } from './documentsFixture'

const { sqlite, t } = useDocumentsDatabase()

// The row of one stored sale with this payload, as the page reads it.
async function row(payload: unknown, extra: Partial<{ server_id: number | null; customer_id: number | null }> = {}) {
  sqlite().prepare('DELETE FROM sales').run()
  sqlite()
    .prepare(
      `INSERT INTO sales (id, server_id, tenant_id, domain, warehouse_id, customer_id, grand_total, paid_amount,
         payment_mode, payload, created_at, updated_at)
       VALUES ('sale-1', ?, 't', 'd', 1, ?, 10, 4, 'Cash', ?, '2026-01-01T08:00:00.000Z', '2026-01-01T08:00:00.000Z')`,
    )
    .run(extra.server_id ?? null, extra.customer_id ?? null, typeof payload === 'string' ? payload : JSON.stringify(payload))
  const { rows } = await loadSalesChunk(null, 5)
  return rows[0]
}

describe('naming rules', () => {
  test.each([
    ['its reference', { reference_no: 'INV-000007', sale_reference_no: 'S-1' }, {}, 'INV-000007'],
    ['else the server reference', { reference_no: '  ', sale_reference_no: 'S-1' }, {}, 'S-1'],
    ['else "#" and the server id', {}, { server_id: 42 }, '#42'],
    ['else its id', {}, {}, 'sale-1'],
    ['an unreadable payload', 'not json', {}, 'sale-1'],
  ])('a sale is referred to by %s', async (_case, payload, extra, reference) => {
    expect((await row(payload, extra)).reference).toBe(reference)
  })

  test.each([
    ['the customer record', { customer: { name: 'سارة', phone_number: '0551', phone: '0552' } }, {}, { name: 'سارة' }, '0551'],
    ['its company name', { customer: { company_name: 'شركة الورد', phone: '0552' } }, {}, { name: 'شركة الورد' }, '0552'],
    ['the customer_data record', { customer_data: { name: 'خالد' }, customer_phone: '0553' }, {}, { name: 'خالد' }, '0553'],
    ['the customer name', { customer: 'not a record', customer_name: 'منى' }, {}, { name: 'منى' }, ''],
    ['the customer number', {}, { customer_id: 9 }, { customerId: 9 }, ''],
    ['a cash customer', {}, {}, { cash: true }, ''],
  ])('the customer is named by %s', async (_case, payload, extra, customer, phone) => {
    expect(await row(payload, extra)).toMatchObject({ customer, phone, remaining: 6 })
  })

  test.each([
    [' CASH ', { key: 'sales.cash' }, { key: 'debitNotes.cash' }],
    ['card', { key: 'sales.card' }, { key: 'debitNotes.card' }],
    ['Mada', { key: 'sales.mada' }, { key: 'debitNotes.mada' }],
    ['visa', { text: 'Visa' }, { text: 'Visa' }],
    ['MasterCard', { text: 'Mastercard' }, { text: 'Mastercard' }],
    ['apple_pay', { text: 'Apple Pay' }, { text: 'Apple Pay' }],
    ['bank_transfer', { key: 'sales.bankTransfer' }, { key: 'debitNotes.bankTransfer' }],
    ['bank', { key: 'sales.bankTransfer' }, { text: 'bank' }],
    ['Credit Card', { text: 'Credit Card' }, { text: 'Credit Card' }],
    ['', { text: '—' }, { text: '—' }],
    [null, { text: '—' }, { text: '—' }],
  ])('the payment %j reads %j on the sales page and %j on the debit-notes page', (value, sales, debit) => {
    expect(salePaymentLabel(value)).toEqual(sales)
    expect(debitNotePaymentLabel(value)).toEqual(debit)
  })

  test.each([
    [100, 100, 'sales.paid', 'paid'],
    [100, 150, 'sales.paid', 'paid'],
    [100, 40, 'sales.partiallyPaid', 'partial'],
    [100, 0, 'sales.unpaid', 'unpaid'],
    [0, 0, 'sales.unpaid', 'paid'],
  ])('a total of %d with %d paid is %s (%s)', (total, paid, key, tone) => {
    expect(paymentState(total, paid)).toEqual({ label: { key }, tone })
  })

  test('the search finds texts that contain it in any letter case', () => {
    const rows = [{ a: 'INV-000123', b: null }, { a: 'INV-000200', b: '0551234567' }]
    expect(filterByText(rows, ' inv-0001 ', (r) => [r.a, r.b])).toEqual([rows[0]])
    expect(filterByText(rows, '05512', (r) => [r.a, r.b])).toEqual([rows[1]])
    expect(filterByText(rows, '  ', (r) => [r.a, r.b])).toEqual(rows)
  })
})

describe('the sales page', () => {
  test('a sale with two returns, their credit notes and a debit note has five badges in order, newest first in each kind', async () => {
    addShift(sqlite(), 'shift-1')
    const saleId = await sell([{ product: 1, qty: 3 }])
    const first = await createSaleReturn({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 1, quantity: 1 }] })
    const second = await createSaleReturn({ sale_id: saleId, warehouse_id: 1, items: [{ product_id: 1, quantity: 2 }] })
    sqlite().prepare("UPDATE sale_returns SET created_at = '2020-01-01' WHERE id = ?").run(first.id)
    sqlite().prepare("UPDATE credit_notes SET created_at = '2020-01-01' WHERE sale_return_id = ?").run(first.id)
    const [line] = t.saleLineIds(saleId)
    await createDebitNote({ sale_id: saleId, items: [{ sale_item_id: line, quantity: 1, unit_price: 2 }], reason: 'x', payment_method: 'card' })
    await sell([{ product: 2 }])

    const { rows, next } = await loadFirstSales(10)
    expect(next).toBeNull()
    expect(rows.map((r) => r.reference)).toEqual(['INV-000002', 'INV-000001'])
    expect(rows[0].documents).toEqual([])
    expect(rows[1].documents.map((d) => [d.kind, d.reference, d.amount])).toEqual([
      ['return', second.reference_no, 23],
      ['return', first.reference_no, 11.5],
      ['credit_note', 'CRN-000002', 23],
      ['credit_note', 'CRN-000001', 11.5],
      ['debit_note', 'DBN-000001', 2.3],
    ])
    expect((await documentsOfAllSales()).get(rows[1].id)).toEqual(rows[1].documents)
    expect(rows[1]).toMatchObject({ grand_total: 34.5, paid_amount: 34.5, remaining: 0, payment_mode: 'Cash', customer: { cash: true } })
  })

  test('reads sales in chunks, newest first, sales of the same moment included once', async () => {
    const insert = sqlite().prepare(
      `INSERT INTO sales (id, tenant_id, domain, warehouse_id, payload, created_at, updated_at)
       VALUES (?, 't', 'd', 1, '{}', ?, ?)`,
    )
    for (const [id, at] of [['a', '2026-01-03'], ['b', '2026-01-02'], ['c', '2026-01-02'], ['d', '2026-01-02'], ['e', '2026-01-01']]) insert.run(id, at, at)
    const seen: string[] = []
    let cursor = null
    do {
      const chunk = await loadSalesChunk(cursor, 2)
      seen.push(...chunk.rows.map((r) => r.id))
      cursor = chunk.next
    } while (cursor)
    expect(seen).toEqual(['a', 'd', 'c', 'b', 'e'])
  })

  test('more sales than SQLite binds parameters for load with their documents, by id list or all at once', async () => {
    const count = 33_000
    const db = sqlite()
    const insert = db.prepare(
      `INSERT INTO sales (id, tenant_id, domain, warehouse_id, payload, created_at, updated_at)
       VALUES (?, 't', 'd', 1, ?, ?, ?)`,
    )
    db.transaction(() => {
      for (let i = 0; i < count; i++) {
        const at = new Date(Date.UTC(2025, 0, 1) + i * 1000).toISOString()
        insert.run(`sale-${i}`, JSON.stringify({ reference_no: `INV-${i}` }), at, at)
      }
    })()
    db.prepare(
      `INSERT INTO debit_notes (id, reference_no, sale_id, grand_total, payment_method, reason, created_at, updated_at)
       VALUES ('dn', 'DBN-1', 'sale-0', 5, 'cash', 'x', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')`,
    ).run()
    const { rows } = await loadFirstSales(count)
    expect(rows).toHaveLength(count)
    expect(rows[count - 1]).toMatchObject({ reference: 'INV-0', documents: [{ kind: 'debit_note', reference: 'DBN-1', amount: 5 }] })
    expect((await documentsOfAllSales()).get('sale-0')).toEqual(rows[count - 1].documents)
  })

  test.each([
    ['as sale creation writes it: the product number', { qty: 2, net_unit_price: 10, tax: 3, subtotal: 20 },
      { name: null, code: '', quantity: 2, price: 10, tax: 3, total: 20 }],
    ['with its own name, code and total', { name: 'قهوة', code: 'C1', tax_amount: 1, total: 23 },
      { name: 'قهوة', code: 'C1', tax: 1, total: 23 }],
    ['with a product record', { product: { name: 'كعك', code: 'K1' } }, { name: 'كعك', code: 'K1', tax: 0, total: 20 }],
  ])('a details line %s', (_case, payload, expected) => {
    const line = saleDetailLine({ id: 1, product_id: 7, quantity: 2, unit_price: 10, subtotal: 20, payload: JSON.stringify(payload) })
    expect(line).toMatchObject({ product_id: 7, ...expected })
  })

  test('the details read a sale\'s lines in order', async () => {
    const saleId = await sell([{ product: 2, qty: 1 }, { product: 1, qty: 2 }])
    expect((await listSaleDetailLines(saleId)).map((l) => [l.product_id, l.quantity, l.total])).toEqual([[2, 1, 10], [1, 2, 20]])
  })
})

describe('the returns and debit-notes pages', () => {
  test('returns carry their credit note and sale references; a return without a note has none', async () => {
    const saleA = await sell([{ product: 1, qty: 2 }])
    const saleB = await sell([{ product: 2 }], { reference_no: undefined })
    sqlite().prepare("UPDATE sales SET payload = json_remove(payload, '$.reference_no'), server_id = 77 WHERE id = ?").run(saleB)
    const first = await createSaleReturn({ sale_id: saleA, warehouse_id: 1, items: [{ product_id: 1, quantity: 1 }], reason: 'تالف' })
    await createSaleReturn({ sale_id: saleB, warehouse_id: 1, items: [{ product_id: 2, quantity: 1 }] })
    sqlite().prepare('DELETE FROM credit_notes WHERE sale_return_id = ?').run(first.id)
    sqlite().prepare("UPDATE sale_returns SET created_at = '2020-01-01' WHERE id = ?").run(first.id)

    const rows = await loadReturnRows()
    expect(rows.map((r) => [r.reference_no, r.credit_note_reference, r.sale_reference, r.total_amount, r.refund_amount, r.reason])).toEqual([
      ['RET-000002', 'CRN-000002', '#77', 11.5, 11.5, null],
      ['RET-000001', null, 'INV-000001', 11.5, 11.5, 'تالف'],
    ])
  })

  test('debit notes carry their sale reference and the number of their lines', async () => {
    const saleId = await sell([{ product: 1 }, { product: 2 }])
    const [a, b] = t.saleLineIds(saleId)
    await createDebitNote({ sale_id: saleId, reason: 'x', payment_method: 'card', items: [{ sale_item_id: a, quantity: 1, unit_price: 1 }, { sale_item_id: b, quantity: 1, unit_price: 1 }] })
    await createDebitNote({ sale_id: saleId, reason: 'y', payment_method: 'card', items: [{ sale_item_id: b, quantity: 1, unit_price: 1 }] })
    const rows = await loadDebitNoteRows()
    expect(rows.map((r) => [r.reference_no, r.sale_reference, r.line_count]).sort()).toEqual([
      ['DBN-000001', 'INV-000001', 2],
      ['DBN-000002', 'INV-000001', 1],
    ])
  })
})
