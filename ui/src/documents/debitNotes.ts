// Debit notes: an extra charge for sale lines that were undercharged, per unit and with VAT at
// the line's rate, and how it was collected. Every check runs before anything is written, the
// collecting shift's included; the note, its lines and a cash collection are stored together.
// The stock is not touched and debit notes are not reported to ZATCA.
import { getDatabase } from '../data/database'
import { sqlStatement, writeAllOrNothing, type BatchStatement } from '../data/allOrNothing'
import { writeAuditLog } from '../data/auditLog'
import { nextDocumentNumber } from '../data/documentNumbers'
import { finiteOr, idOrNull, isMissing, newLocalId, nowIso, trimOrNull } from '../data/values'
import { auditCashMovement, cashMovementWrites, prepareCashMovement } from '../pos'
import { normalizeNote } from './noteRows'
import { exceedsQuantity } from './returnAmounts'
import { listSaleItemsWithProducts, saleItemTaxRate, type SaleItemWithProduct } from './saleItems'
import { ORIGINAL_SALE_NOT_FOUND, ORIGINAL_SALE_REQUIRED } from './saleReturns'

export const DEBIT_NOTE_ITEMS_REQUIRED = 'أضف بندًا واحدًا على الأقل للإشعار المدين'
export const DEBIT_NOTE_REASON_REQUIRED = 'سبب الإشعار المدين مطلوب'
export const INVALID_SALE_LINE = 'بند الفاتورة غير صحيح'
export const DEBIT_QUANTITY_NOT_POSITIVE = 'الكمية يجب أن تكون أكبر من صفر'
export const INCREASE_NOT_POSITIVE = 'قيمة الزيادة للوحدة يجب أن تكون أكبر من صفر'
export const SALE_LINE_NOT_IN_SALE = 'بند الفاتورة غير موجود في الفاتورة الأصلية'
export const debitQuantityTooHigh = (name: string) => `كمية الإشعار المدين للصنف ${name} أكبر من الكمية الأصلية`
export const PAYMENT_METHOD_REQUIRED = 'طريقة الدفع مطلوبة'
export const CASH_DEBIT_NEEDS_SHIFT = 'الوردية مطلوبة عند تحصيل الإشعار المدين نقدًا'

export interface DebitNoteLineInput {
  sale_item_id: number
  quantity: number
  /** The amount added to each unit, not the new price. */
  unit_price: number
}

export interface DebitNoteInput {
  sale_id: string
  items: DebitNoteLineInput[]
  reason: string
  /** Stored trimmed and lower-cased: "cash" or "card". */
  payment_method: string
  /** Required for cash. */
  shift_id?: string | null
  payment_reference?: string | null
  /** "nearpay" for a NearPay card payment. */
  provider?: string | null
  /** A text is stored as it is, any other value as its JSON text. */
  payment_data?: unknown
  created_by?: number | null
}

/** A debit_notes row. */
export interface DebitNoteRecord {
  id: string
  reference_no: string
  sale_id: string
  subtotal: number
  tax_total: number
  grand_total: number
  payment_method: string
  payment_reference: string | null
  provider: string | null
  payment_data: string | null
  reason: string
  created_by: number | null
  created_at: string
  updated_at: string
}

/** A debit_note_items row as a note writes it. */
export interface DebitNoteLine {
  debit_note_id: string
  sale_item_id: number
  product_id: number
  quantity: number
  unit_price: number
  tax_rate: number
  subtotal: number
  tax_amount: number
  total: number
  created_at: string
}

/** A stored debit-note line with its product's name and code. */
export interface DebitNoteItemRow extends DebitNoteLine {
  id: number
  product_name: string
  product_code: string
}

/** The sale a debit note is made against. */
export interface SaleForDebitNote {
  sale: {
    id: string
    warehouse_id: number
    customer_id: number | null
    total_qty: number
    total_price: number
    grand_total: number
    paid_amount: number
    payment_status: number | null
    payload: string
    created_at: string
  }
  items: SaleItemWithProduct[]
}

const NOTE_COLUMNS = `id, reference_no, sale_id, subtotal, tax_total, grand_total, payment_method,
  payment_reference, provider, payment_data, reason, created_by, created_at, updated_at`

/** The sale with its lines. Fails with ORIGINAL_SALE_NOT_FOUND. */
export async function getSaleForDebitNote(saleId: string): Promise<SaleForDebitNote> {
  const db = await getDatabase()
  const rows = await db.select<SaleForDebitNote['sale']>(
    `SELECT id, warehouse_id, customer_id, total_qty, total_price, grand_total, paid_amount,
            payment_status, payload, created_at
     FROM sales WHERE id = ? LIMIT 1`,
    [saleId],
  )
  if (rows.length === 0) throw new Error(ORIGINAL_SALE_NOT_FOUND)
  return { sale: rows[0], items: await listSaleItemsWithProducts(saleId) }
}

/** The debit notes of one sale (a trimmed, non-empty id) or of all sales, newest first. */
export async function listDebitNotes(saleId?: string | null): Promise<DebitNoteRecord[]> {
  const db = await getDatabase()
  const id = String(saleId ?? '').trim()
  const rows = await db.select<DebitNoteRecord>(
    `SELECT ${NOTE_COLUMNS} FROM debit_notes ${id === '' ? '' : 'WHERE sale_id = ?'} ORDER BY created_at DESC`,
    id === '' ? [] : [id],
  )
  return rows.map(normalizeNote)
}

/** The note's lines in ascending id order, with the product of each sale line (empty when gone). */
export async function listDebitNoteItems(debitNoteId: string): Promise<DebitNoteItemRow[]> {
  const db = await getDatabase()
  return db.select<DebitNoteItemRow>(
    `SELECT dni.*, COALESCE(p.name, '') AS product_name, COALESCE(p.code, '') AS product_code
     FROM debit_note_items dni
     LEFT JOIN sale_items si ON si.id = dni.sale_item_id
     LEFT JOIN products p ON p.id = si.product_id
     WHERE dni.debit_note_id = ? ORDER BY dni.id ASC`,
    [debitNoteId],
  )
}

// A text as it is; anything else as JSON text, or null when JSON cannot hold it.
function paymentDataText(value: unknown): string | null {
  if (isMissing(value)) return null
  if (typeof value === 'string') return value
  try {
    return JSON.stringify(value) ?? null
  } catch {
    return null
  }
}

const numberOrNaN = (value: unknown) => (isMissing(value) ? NaN : Number(value))

function checkLine(input: DebitNoteLineInput, lines: SaleItemWithProduct[]): Omit<DebitNoteLine, 'debit_note_id' | 'created_at'> {
  const saleItemId = finiteOr(input?.sale_item_id, 0)
  if (saleItemId === 0) throw new Error(INVALID_SALE_LINE)
  const quantity = numberOrNaN(input.quantity)
  if (!Number.isFinite(quantity) || quantity <= 0) throw new Error(DEBIT_QUANTITY_NOT_POSITIVE)
  const increase = numberOrNaN(input.unit_price)
  if (!Number.isFinite(increase) || increase <= 0) throw new Error(INCREASE_NOT_POSITIVE)
  const saleItem = lines.find((line) => line.id === saleItemId)
  if (!saleItem) throw new Error(SALE_LINE_NOT_IN_SALE)
  // Earlier notes on the line are not counted: each may cover the line's whole quantity.
  if (exceedsQuantity(quantity, saleItem.quantity)) {
    throw new Error(debitQuantityTooHigh(trimOrNull(saleItem.product_name) ?? String(saleItem.id)))
  }
  const taxRate = saleItemTaxRate(saleItem)
  const subtotal = quantity * increase
  const taxAmount = (subtotal * taxRate) / 100
  return {
    sale_item_id: saleItem.id,
    product_id: saleItem.product_id,
    quantity,
    unit_price: increase,
    tax_rate: taxRate,
    subtotal,
    tax_amount: taxAmount,
    total: subtotal + taxAmount,
  }
}

function noteInsert(n: DebitNoteRecord): BatchStatement {
  return sqlStatement(
    `INSERT INTO debit_notes (${NOTE_COLUMNS}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [n.id, n.reference_no, n.sale_id, n.subtotal, n.tax_total, n.grand_total, n.payment_method,
      n.payment_reference, n.provider, n.payment_data, n.reason, n.created_by, n.created_at, n.updated_at],
  )
}

function lineInsert(l: DebitNoteLine): BatchStatement {
  return sqlStatement(
    `INSERT INTO debit_note_items (debit_note_id, sale_item_id, product_id, quantity, unit_price, tax_rate,
       subtotal, tax_amount, total, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [l.debit_note_id, l.sale_item_id, l.product_id, l.quantity, l.unit_price, l.tax_rate, l.subtotal,
      l.tax_amount, l.total, l.created_at],
  )
}

/**
 * Records a debit note against a stored sale and answers the stored note. Checks in order: the
 * request, the sale, each line, the payment method and, for cash, the shift; a refusal fails with
 * its text (or recordCashMovement's) before anything is written or numbered. A failing write
 * stores nothing of the note.
 */
export async function createDebitNote(input: DebitNoteInput): Promise<DebitNoteRecord> {
  const saleId = String(input?.sale_id ?? '').trim()
  if (saleId === '') throw new Error(ORIGINAL_SALE_REQUIRED)
  if (!Array.isArray(input.items) || input.items.length === 0) throw new Error(DEBIT_NOTE_ITEMS_REQUIRED)
  const reason = String(input.reason ?? '').trim()
  if (reason === '') throw new Error(DEBIT_NOTE_REASON_REQUIRED)

  const { items: saleLines } = await getSaleForDebitNote(saleId)
  const lines = input.items.map((item) => checkLine(item, saleLines))
  const subtotal = lines.reduce((sum, line) => sum + line.subtotal, 0)
  const taxTotal = lines.reduce((sum, line) => sum + line.tax_amount, 0)
  const grandTotal = subtotal + taxTotal

  const method = String(input.payment_method ?? '').trim().toLowerCase()
  if (method === '') throw new Error(PAYMENT_METHOD_REQUIRED)
  const shiftId = trimOrNull(input.shift_id)
  if (method === 'cash' && shiftId === null) throw new Error(CASH_DEBIT_NEEDS_SHIFT)

  const noteId = newLocalId()
  const createdBy = idOrNull(input.created_by)
  const collection =
    method === 'cash' && shiftId !== null
      ? await prepareCashMovement({
          shift_id: shiftId,
          type: 'sale',
          amount: grandTotal,
          reference_type: 'debit_note',
          reference_id: noteId,
          created_by: createdBy,
        })
      : null

  const reference = await nextDocumentNumber('debit_note')
  const at = nowIso()
  const note: DebitNoteRecord = {
    id: noteId,
    reference_no: reference,
    sale_id: saleId,
    subtotal,
    tax_total: taxTotal,
    grand_total: grandTotal,
    payment_method: method,
    payment_reference: trimOrNull(input.payment_reference),
    provider: trimOrNull(input.provider),
    payment_data: paymentDataText(input.payment_data),
    reason,
    created_by: createdBy,
    created_at: at,
    updated_at: at,
  }
  const stored: DebitNoteLine[] = lines.map((line) => ({ debit_note_id: noteId, ...line, created_at: at }))
  const movement = collection ? { ...collection.movement, description: `تحصيل إشعار مدين ${reference}` } : null

  await writeAllOrNothing([
    noteInsert(note),
    ...stored.map(lineInsert),
    ...(movement ? cashMovementWrites(movement) : []),
  ])

  if (movement) await auditCashMovement(movement)
  await writeAuditLog({
    user_id: createdBy,
    action: 'create',
    entity_type: 'debit_note',
    entity_id: noteId,
    new_values: {
      reference_no: reference,
      sale_id: saleId,
      items: stored,
      subtotal,
      tax_total: taxTotal,
      grand_total: grandTotal,
      payment_method: method,
      reason,
    },
    description: `تم إنشاء الإشعار المدين ${reference}`,
  })
  return note
}
