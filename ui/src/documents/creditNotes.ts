// The credit note of a return: exactly one per return, the tax document that ZATCA is told about.
// Its reporting columns are added to older files on first use, not by the start-up step.
import { getDatabase } from '../data/database'
import { sqlStatement, writeAllOrNothing, type BatchStatement } from '../data/allOrNothing'
import { writeAuditLog } from '../data/auditLog'
import { nextDocumentNumber } from '../data/documentNumbers'
import { addMissingColumns, zatcaStateColumns } from '../data/schema/migrations'
import { finiteOr, finiteOrNull, idOrNull, newLocalId, nowIso } from '../data/values'
import { normalizeNote } from './noteRows'
import {
  markZatcaPending,
  markZatcaReported,
  type ZatcaReportedValues,
} from './zatcaState'
import type { CreditNoteRecord, SaleReturnRecord, SaleReturnWithCreditNote } from './returnTypes'

export const SALE_RETURN_NOT_FOUND = 'عملية المرتجع غير موجودة'
export const SALE_RETURN_WITHOUT_ITEMS = 'المرتجع لا يحتوي أصنافًا'

/** Adds the reporting columns that credit_notes lacks, in order. */
export async function addCreditNoteZatcaColumns(): Promise<void> {
  await addMissingColumns(await getDatabase(), 'credit_notes', zatcaStateColumns('pending'))
}

const NOTE_COLUMNS = `id, reference_no, sale_return_id, sale_id, subtotal, tax_total, grand_total, reason,
  created_by, created_at, updated_at`

/** The totals of a note over its return lines: VAT, amount with VAT, and the rest before VAT. */
export function creditNoteTotals(lines: ReadonlyArray<{ tax_amount: unknown; subtotal: unknown }>) {
  const taxTotal = lines.reduce((sum, line) => sum + finiteOr(line.tax_amount, 0), 0)
  const grandTotal = lines.reduce((sum, line) => sum + finiteOr(line.subtotal, 0), 0)
  return { subtotal: Math.max(0, grandTotal - taxTotal), tax_total: taxTotal, grand_total: grandTotal }
}

/** The note of a return; the reference is drawn by the caller. */
export function creditNoteRecord(
  saleReturn: Pick<SaleReturnRecord, 'id' | 'sale_id' | 'reason'>,
  lines: ReadonlyArray<{ tax_amount: unknown; subtotal: unknown }>,
  referenceNo: string,
  createdBy: number | null,
  at: string,
): CreditNoteRecord {
  return {
    id: newLocalId(),
    reference_no: referenceNo,
    sale_return_id: saleReturn.id,
    sale_id: saleReturn.sale_id,
    ...creditNoteTotals(lines),
    reason: saleReturn.reason ?? null,
    created_by: createdBy,
    created_at: at,
    updated_at: at,
  }
}

export function creditNoteInsert(note: CreditNoteRecord): BatchStatement {
  return sqlStatement(
    `INSERT INTO credit_notes (${NOTE_COLUMNS}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [note.id, note.reference_no, note.sale_return_id, note.sale_id, note.subtotal, note.tax_total,
      note.grand_total, note.reason, note.created_by, note.created_at, note.updated_at],
  )
}

/** The audit row and console line of a stored note; never rejects. */
export async function auditCreditNote(note: CreditNoteRecord, returnReferenceNo: string): Promise<void> {
  console.log('Credit note created:', { id: note.id, reference_no: note.reference_no, sale_return_id: note.sale_return_id })
  await writeAuditLog({
    user_id: note.created_by,
    action: 'create',
    entity_type: 'credit_note',
    entity_id: note.id,
    new_values: {
      reference_no: note.reference_no,
      sale_return_id: note.sale_return_id,
      return_reference_no: returnReferenceNo,
      sale_id: note.sale_id,
      subtotal: note.subtotal,
      tax_total: note.tax_total,
      grand_total: note.grand_total,
    },
    description: `تم إنشاء الإشعار الدائن ${note.reference_no}`,
  })
}

/** The credit notes of one sale (a trimmed, non-empty id) or of all sales, newest first. */
export async function listCreditNotes(saleId?: string | null): Promise<CreditNoteRecord[]> {
  const db = await getDatabase()
  const id = String(saleId ?? '').trim()
  const rows = await db.select<CreditNoteRecord>(
    `SELECT ${NOTE_COLUMNS} FROM credit_notes ${id === '' ? '' : 'WHERE sale_id = ?'}
     ORDER BY created_at DESC`,
    id === '' ? [] : [id],
  )
  return rows.map(normalizeNote)
}

/** The credit note of a return, or null. */
export async function getCreditNoteByReturn(saleReturnId: string): Promise<CreditNoteRecord | null> {
  const db = await getDatabase()
  const rows = await db.select<CreditNoteRecord>(
    `SELECT ${NOTE_COLUMNS} FROM credit_notes WHERE sale_return_id = ? LIMIT 1`,
    [saleReturnId],
  )
  return rows.length > 0 ? normalizeNote(rows[0]) : null
}

/**
 * The return's credit note: the existing one unchanged, else a new one over its stored lines.
 * `userId` absent (or 0): the return's own acting user. Fails with SALE_RETURN_NOT_FOUND or
 * SALE_RETURN_WITHOUT_ITEMS before a reference is drawn.
 */
export async function createCreditNoteForReturn(
  saleReturnId: string,
  userId?: number | null,
): Promise<CreditNoteRecord> {
  const existing = await getCreditNoteByReturn(saleReturnId)
  if (existing) return existing
  const db = await getDatabase()
  const returns = await db.select<SaleReturnRecord>(
    `SELECT id, reference_no, sale_id, total_amount, reason, created_by, created_at
     FROM sale_returns WHERE id = ? LIMIT 1`,
    [saleReturnId],
  )
  const saleReturn = returns[0]
  if (!saleReturn) throw new Error(SALE_RETURN_NOT_FOUND)
  const lines = await db.select<{ tax_amount: number; subtotal: number }>(
    `SELECT quantity, unit_price, tax_rate, tax_amount, subtotal
     FROM sale_return_items WHERE return_id = ? ORDER BY id ASC`,
    [saleReturnId],
  )
  if (lines.length === 0) throw new Error(SALE_RETURN_WITHOUT_ITEMS)
  const reference = await nextDocumentNumber('credit_note')
  const createdBy = idOrNull(userId) ?? idOrNull(saleReturn.created_by)
  const note = creditNoteRecord(saleReturn, lines, reference, createdBy, nowIso())
  await writeAllOrNothing([creditNoteInsert(note)])
  await auditCreditNote(note, saleReturn.reference_no)
  return note
}

interface CreditNoteZatcaRow {
  reference_no: string | null
  zatca_status: string | null
  zatca_qr: string | null
  zatca_response: string | null
  zatca_invoice_hash: string | null
  zatca_icv: number | string | null
  zatca_submitted_at: string | null
  zatca_last_error: string | null
}

const emptyToNull = (value: unknown): string | null =>
  value === null || value === undefined || value === '' ? null : String(value)

/** The return with the reference and ZATCA state of its newest credit note; unchanged without one. */
export async function withCreditNoteZatcaState<T extends SaleReturnRecord>(
  saleReturn: T,
): Promise<T & SaleReturnWithCreditNote> {
  await addCreditNoteZatcaColumns()
  const db = await getDatabase()
  const rows = await db.select<CreditNoteZatcaRow>(
    `SELECT reference_no, zatca_status, zatca_qr, zatca_response, zatca_invoice_hash, zatca_icv,
            zatca_submitted_at, zatca_last_error
     FROM credit_notes WHERE sale_return_id = ? ORDER BY created_at DESC LIMIT 1`,
    [saleReturn.id],
  )
  const note = rows[0]
  if (!note) return saleReturn
  const own = (saleReturn as SaleReturnWithCreditNote).credit_note_reference_no
  return {
    ...saleReturn,
    credit_note_reference_no: emptyToNull(note.reference_no) ?? emptyToNull(own),
    zatca_status: emptyToNull(note.zatca_status) ?? 'pending',
    zatca_qr: emptyToNull(note.zatca_qr),
    zatca_response: emptyToNull(note.zatca_response),
    zatca_invoice_hash: emptyToNull(note.zatca_invoice_hash),
    zatca_submitted_at: emptyToNull(note.zatca_submitted_at),
    zatca_last_error: emptyToNull(note.zatca_last_error),
    zatca_icv: finiteOrNull(emptyToNull(note.zatca_icv)),
  }
}

export async function markCreditNoteZatcaReported(creditNoteId: string, result: ZatcaReportedValues): Promise<void> {
  await addCreditNoteZatcaColumns()
  await markZatcaReported('credit_notes', creditNoteId, result)
}

export async function markCreditNoteZatcaPending(creditNoteId: string, errorText: string): Promise<void> {
  await addCreditNoteZatcaColumns()
  await markZatcaPending('credit_notes', creditNoteId, errorText)
}
