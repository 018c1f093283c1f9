// Reporting of credit notes: each return's note goes to ZATCA once, right after the return is
// stored, as an invoice of type code 381 that names the returned sale. Reporting never undoes the
// return: a note that cannot be reported stays `pending` with the failure text.
import { getDatabase } from '../data/database'
import { nowIso, parseJsonRecord, roundMoney, finiteOr, type JsonRecord } from '../data/values'
import { addCreditNoteZatcaColumns, markCreditNoteZatcaReported } from './creditNotes'
import { buyerKeysFrom, type BuyerFields } from './saleInvoice'
import { submitInvoiceToZatca } from './zatcaClient'
import { loadZatcaSettings } from './zatcaSettings'
import { acceptedOrThrow, markZatcaNotRequired, reportOrMarkPending, reportedValues } from './zatcaState'
import type { ZatcaInvoice, ZatcaInvoiceItem } from './zatcaTypes'

export const LOCAL_CREDIT_NOTE_MISSING = 'الإشعار الدائن المحلي غير موجود'
export const RETURN_OR_SALE_MISSING = 'بيانات المرتجع أو الفاتورة الأصلية غير موجودة'
export const ORIGINAL_REFERENCE_MISSING = 'مرجع الفاتورة الأصلية غير موجود'
export const CREDIT_NOTE_WITHOUT_ITEMS = 'الإشعار الدائن لا يحتوي أصنافًا'

// A credit note's buyer key takes the first field present, an empty text included.
const CREDIT_NOTE_BUYER_FIELDS: BuyerFields = {
  buyer_name: ['name'],
  buyer_address: ['address', 'billing_address'],
  buyer_tax_number: ['tax_number', 'tax_no', 'vat_number'],
  buyer_city: ['city'],
  buyer_state: ['state'],
  buyer_postal: ['postal_code', 'postal'],
  buyer_building_no: ['building_number', 'building_no'],
}

const presentText = (value: unknown): string | null => (value === null || value === undefined ? null : String(value))

interface NoteRow {
  id: string
  reference_no: string
  grand_total: number
  created_at: string | null
}

interface ReturnSaleRow {
  return_id: string
  return_reference_no: string
  sale_id: string
  reason: string | null
  return_created_at: string | null
  sale_payload: string | null
  customer_name: string | null
  customer_payload: string | null
}

interface NoteLineRow {
  product_id: number | null
  quantity: number | null
  unit_price: number | null
  tax_amount: number | null
  product_name: string | null
  product_code: string | null
}

function nonEmpty(value: unknown): string | null {
  const text = presentText(value)
  return text === null || text.trim() === '' ? null : text
}

function noteItem(row: NoteLineRow): ZatcaInvoiceItem {
  const item: ZatcaInvoiceItem = {
    name: nonEmpty(row.product_name) ?? nonEmpty(row.product_code) ?? 'منتج',
    quantity: Math.abs(finiteOr(row.quantity, 0)),
    price: Math.abs(finiteOr(row.unit_price, 0)),
    vat: Math.abs(finiteOr(row.tax_amount, 0)),
    discount: 0,
  }
  const productId = finiteOr(row.product_id, 0)
  return productId === 0 ? item : { product_id: productId, ...item }
}

// The customer's payload under its row's own name (the payload's name when the row has none).
function creditNoteBuyer(row: ReturnSaleRow): JsonRecord {
  const payload = parseJsonRecord(row.customer_payload)
  return { ...payload, name: presentText(row.customer_name) ?? payload.name }
}

async function readNote(saleReturnId: string): Promise<NoteRow | null> {
  const db = await getDatabase()
  const rows = await db.select<NoteRow>(
    'SELECT id, reference_no, grand_total, created_at FROM credit_notes WHERE sale_return_id = ? LIMIT 1',
    [saleReturnId],
  )
  return rows[0] ?? null
}

async function readReturnAndSale(saleReturnId: string): Promise<ReturnSaleRow | null> {
  const db = await getDatabase()
  const rows = await db.select<ReturnSaleRow>(
    `SELECT sr.id AS return_id, sr.reference_no AS return_reference_no, sr.sale_id, sr.reason,
            sr.created_at AS return_created_at, s.payload AS sale_payload,
            c.name AS customer_name, c.payload AS customer_payload
     FROM sale_returns sr
     JOIN sales s ON s.id = sr.sale_id
     LEFT JOIN customers c ON c.id = s.customer_id
     WHERE sr.id = ? LIMIT 1`,
    [saleReturnId],
  )
  return rows[0] ?? null
}

async function readNoteLines(saleReturnId: string): Promise<NoteLineRow[]> {
  const db = await getDatabase()
  return db.select<NoteLineRow>(
    `SELECT sri.product_id, sri.quantity, sri.unit_price, sri.tax_amount,
            p.name AS product_name, p.code AS product_code
     FROM sale_return_items sri LEFT JOIN products p ON p.id = sri.product_id
     WHERE sri.return_id = ? ORDER BY sri.id ASC`,
    [saleReturnId],
  )
}

/** The invoice record of a return's credit note. */
export function creditNoteInvoice(
  note: NoteRow,
  source: ReturnSaleRow,
  originalReference: string,
  lines: NoteLineRow[],
): ZatcaInvoice {
  const items = lines.map(noteItem)
  return {
    reference_no: note.reference_no,
    timestamp: nonEmpty(note.created_at) ?? nonEmpty(source.return_created_at) ?? nowIso(),
    total_amount: roundMoney(finiteOr(note.grand_total, 0)),
    vat_amount: roundMoney(items.reduce((sum, item) => sum + item.vat, 0)),
    document_type: 'credit_note',
    is_credit_note: true,
    invoice_type_code: '381',
    original_invoice_reference: originalReference,
    return_reference: source.return_reference_no,
    reason: nonEmpty(source.reason) ?? 'مرتجع مبيعات',
    ...buyerKeysFrom(creditNoteBuyer(source), CREDIT_NOTE_BUYER_FIELDS, presentText),
    items,
  }
}

/**
 * Reports the credit note of a return. With reporting off it only marks the note `not_required`.
 * Throws LOCAL_CREDIT_NOTE_MISSING, RETURN_OR_SALE_MISSING, ORIGINAL_REFERENCE_MISSING or
 * CREDIT_NOTE_WITHOUT_ITEMS before any change of state; once the note is `submitting` every
 * failure leaves it `pending` with its text and resolves normally.
 */
export async function submitCreditNoteToZatca(saleReturnId: string): Promise<void> {
  await addCreditNoteZatcaColumns()
  const note = await readNote(saleReturnId)
  if (!note) throw new Error(LOCAL_CREDIT_NOTE_MISSING)
  const settings = await loadZatcaSettings()
  if (!settings.zatca_enabled) {
    await markZatcaNotRequired('credit_notes', note.id)
    return
  }
  const source = await readReturnAndSale(saleReturnId)
  if (!source) throw new Error(RETURN_OR_SALE_MISSING)
  const saleReference = (nonEmpty(parseJsonRecord(source.sale_payload).reference_no) ?? source.sale_id ?? '').trim()
  if (saleReference === '') throw new Error(ORIGINAL_REFERENCE_MISSING)
  const lines = await readNoteLines(saleReturnId)
  if (lines.length === 0) throw new Error(CREDIT_NOTE_WITHOUT_ITEMS)

  const report = async () => {
    const invoice = creditNoteInvoice(note, source, saleReference, lines)
    const result = await submitInvoiceToZatca(invoice)
    acceptedOrThrow(result, 'ZATCA credit note status')
    await markCreditNoteZatcaReported(note.id, reportedValues(result))
    console.log('ZATCA credit note reported:', {
      credit_note_id: note.id,
      reference_no: note.reference_no,
      status: result.zatca_response,
      icv: result.invoice_counter_number,
    })
  }
  await reportOrMarkPending('credit_notes', note.id, 'ZATCA credit note submission failed', report, (error) =>
    console.error('ZATCA credit note pending:', { credit_note_id: note.id, reference_no: note.reference_no, error }),
  )
}
