// Reporting of credit notes to the loopback fake of the maker's service: the invoice record of a
// return's note (type code 381, the returned sale named), what is kept of an accepted report,
// the states a note ends in, and the reporting columns added to older files.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  ZATCA_PATHS,
  createSaleReturn,
  getSaleReturn,
  submitCreditNoteToZatca,
  withCreditNoteZatcaState,
  type CreatedSaleReturn,
} from '../../src/documents'
import { loadReturnStep, returnLineInputs, returnTotal } from '../../src/documents/returnDialog'
import { addCatalogue, sell, sellOneLine } from './documentsFixture'
import { registerAtFake, zatcaEnv, type ZatcaEnv } from './zatcaFixture'

let env: ZatcaEnv
beforeEach(async () => {
  env = await zatcaEnv()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  addCatalogue(env.sqlite)
})
afterEach(async () => {
  await env.dispose()
  vi.restoreAllMocks()
})

const invoicePosts = () => env.fake.posts(ZATCA_PATHS.invoice)
const noteState = (returnId: string) =>
  env.sqlite
    .prepare('SELECT zatca_status, zatca_qr, zatca_icv, zatca_last_error, zatca_response FROM credit_notes WHERE sale_return_id = ?')
    .get(returnId) as { zatca_status: string; zatca_qr: string | null; zatca_icv: number | null; zatca_last_error: string | null; zatca_response: string | null }

function addCustomer(payload: Record<string, unknown>, name: string | null = 'شركة البحر'): number {
  env.sqlite
    .prepare('INSERT INTO customers (id, name, phone, email, payload, updated_at) VALUES (7, ?, NULL, NULL, ?, ?)')
    .run(name, JSON.stringify({ id: 7, ...payload }), 'now')
  return 7
}

async function returnTwoLines(customerId: number | null = null, reason: string | null = null): Promise<CreatedSaleReturn> {
  const saleId = await sell([{ product: 1, qty: 2 }, { product: 2, qty: 1, price: 20 }], { customer_id: customerId })
  return createSaleReturn({
    sale_id: saleId,
    warehouse_id: 1,
    reason,
    items: [
      { product_id: 1, quantity: 1 },
      { product_id: 2, quantity: 1 },
    ],
  })
}

describe('reporting a credit note', () => {
  it('sends the note as an invoice of type 381 naming the sale and the return, and keeps the report', async () => {
    await registerAtFake()
    const created = await returnTwoLines(
      addCustomer({ name: 'اسم قديم', billing_address: 'شارع الأمير', tax_no: '300000000000003', city: 'جدة', postal: '', building_no: '8800' }),
    )
    await submitCreditNoteToZatca(created.id)

    const [request] = invoicePosts()
    const sale = env.sqlite.prepare('SELECT payload FROM sales').get() as { payload: string }
    const note = env.sqlite.prepare('SELECT reference_no, created_at FROM credit_notes').get() as { reference_no: string; created_at: string }
    expect(request.body).toEqual({
      device_uuid: env.fake.device().uuid,
      invoice: {
        reference_no: note.reference_no,
        timestamp: note.created_at,
        total_amount: 34.5,
        vat_amount: 4.5,
        document_type: 'credit_note',
        is_credit_note: true,
        invoice_type_code: '381',
        original_invoice_reference: JSON.parse(sale.payload).reference_no,
        return_reference: created.reference_no,
        reason: 'مرتجع مبيعات',
        buyer_name: 'شركة البحر',
        buyer_address: 'شارع الأمير',
        buyer_tax_number: '300000000000003',
        buyer_city: 'جدة',
        buyer_state: '',
        // An empty text present in the payload is taken as it is.
        buyer_postal: '',
        buyer_building_no: '8800',
        items: [
          { product_id: 1, name: 'قهوة', quantity: 1, price: 10, vat: 1.5, discount: 0 },
          { product_id: 2, name: 'كعك', quantity: 1, price: 20, vat: 3, discount: 0 },
        ],
      },
    })
    expect(noteState(created.id)).toMatchObject({ zatca_status: 'reported', zatca_icv: 1, zatca_last_error: null })
    const read = (await getSaleReturn(created.id))!
    expect(read.zatca_qr).toBe(noteState(created.id).zatca_qr)
    expect(read.zatca_qr).not.toBeNull()
  })

  it('reports a discounted line at what the dialog refunded: 103.50 for a 100.00 line with 10.00 off', async () => {
    await registerAtFake()
    const saleId = await sellOneLine({ product: 1, qty: 2, price: 100, discount: 20, rate: 15, tax: 27, subtotal: 180 })
    const step = (await loadReturnStep(saleId))!
    const chosen = new Map([[step.lines[0].id, 1]])
    expect(returnTotal(step, chosen)).toBeCloseTo(103.5, 9)
    const created = await createSaleReturn({ sale_id: saleId, warehouse_id: 1, items: returnLineInputs(step, chosen) })
    await submitCreditNoteToZatca(created.id)
    const { invoice } = invoicePosts()[0].body as { invoice: Record<string, unknown> }
    expect(invoice).toMatchObject({ total_amount: 103.5, vat_amount: 13.5, items: [expect.objectContaining({ quantity: 1, price: 90, vat: 13.5 })] })
  })

  it('rounds the total it sends, and names a line without product by its code or "منتج"', async () => {
    await registerAtFake()
    const created = await returnTwoLines(null, ' منتهي الصلاحية ')
    env.sqlite.prepare('UPDATE credit_notes SET grand_total = 34.499').run()
    env.sqlite.prepare("UPDATE products SET name = NULL, code = 'C-2' WHERE id = 2").run()
    env.sqlite.prepare("UPDATE products SET name = '', code = NULL WHERE id = 1").run()
    await submitCreditNoteToZatca(created.id)
    const { invoice } = invoicePosts()[0].body as { invoice: { total_amount: number; reason: string; items: Array<{ name: string }> } }
    expect(invoice.total_amount).toBe(34.5)
    expect(invoice.reason).toBe('منتهي الصلاحية')
    expect(invoice.items.map((i) => i.name)).toEqual(['منتج', 'C-2'])
  })

  it('with reporting off ends not_required and sends nothing', async () => {
    const created = await returnTwoLines()
    await submitCreditNoteToZatca(created.id)
    expect(noteState(created.id).zatca_status).toBe('not_required')
    expect(env.fake.requests).toEqual([])
  })

  it.each([
    ['a status that is not accepted', () => env.fake.script(ZATCA_PATHS.invoice, { body: { success: true, data: { zatca_response: 'error' } } }),
      'ZATCA credit note status: ERROR'],
    ['no status', () => env.fake.script(ZATCA_PATHS.invoice, { body: { success: true, data: {} } }), 'ZATCA credit note status: UNKNOWN'],
    ['a refusal', () => env.fake.script(ZATCA_PATHS.invoice, { status: 403, body: { success: false, message: 'الجهاز غير مسجل' } }), 'الجهاز غير مسجل'],
  ])('after %s stays pending with its text', async (_case, script, text) => {
    await registerAtFake()
    script()
    const created = await returnTwoLines()
    await expect(submitCreditNoteToZatca(created.id)).resolves.toBeUndefined()
    expect(noteState(created.id)).toMatchObject({ zatca_status: 'pending', zatca_last_error: text, zatca_qr: null })
  })

  it('with the service unreachable stays pending with the fetch error', async () => {
    await registerAtFake()
    const created = await returnTwoLines()
    await env.fake.close()
    await submitCreditNoteToZatca(created.id)
    const state = noteState(created.id)
    expect(state.zatca_status).toBe('pending')
    expect(state.zatca_last_error).toMatch(/fetch/i)
  })

  it('throws for a return without a note; a sale whose reference is empty is named by its id', async () => {
    await registerAtFake()
    await expect(submitCreditNoteToZatca('nope')).rejects.toThrow('الإشعار الدائن المحلي غير موجود')
    const created = await returnTwoLines()
    env.sqlite.prepare("UPDATE sales SET payload = json_set(payload, '$.reference_no', '')").run()
    await submitCreditNoteToZatca(created.id)
    const { invoice } = invoicePosts()[0].body as { invoice: { original_invoice_reference: string } }
    expect(invoice.original_invoice_reference).toBe(created.sale_id)
  })
})

describe('reporting columns of older files', () => {
  it('are added in order on first use; a note stored before reads pending', async () => {
    const created = await returnTwoLines()
    const db = env.sqlite
    db.exec(`CREATE TABLE credit_notes_old AS SELECT id, reference_no, sale_return_id, sale_id, subtotal, tax_total,
               grand_total, reason, created_by, created_at, updated_at FROM credit_notes;
             DROP TABLE credit_notes;
             ALTER TABLE credit_notes_old RENAME TO credit_notes;`)
    const read = await withCreditNoteZatcaState({ ...(await getSaleReturn(created.id))! })
    const columns = (db.prepare('PRAGMA table_info(credit_notes)').all() as Array<{ name: string }>).map((c) => c.name)
    expect(columns.slice(-7)).toEqual([
      'zatca_status', 'zatca_qr', 'zatca_response', 'zatca_invoice_hash', 'zatca_icv', 'zatca_submitted_at', 'zatca_last_error',
    ])
    expect(read).toMatchObject({ credit_note_reference_no: 'CRN-000001', zatca_status: 'pending' })
  })
})
