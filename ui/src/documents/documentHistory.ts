// The returns page's and the debit-notes page's data: every return with its credit note and its
// sale's reference, every debit note with its sale's reference and its number of lines. The
// related references and counts are read in one query each, not one per row.
import { getDatabase } from '../data/database'
import { finiteOr, trimOrNull } from '../data/values'
import { listCreditNotes } from './creditNotes'
import { listDebitNotes, type DebitNoteRecord } from './debitNotes'
import { pickedFields, saleReference } from './documentLabels'
import { listSaleReturns } from './saleReturns'
import type { SaleReturnRecord } from './returnTypes'

/** The tables whose rows name a sale; never taken from input. */
type SaleDocumentTable = 'sale_returns' | 'debit_notes'

/** The reference of every sale that rows of `table` name, by sale id. */
async function referencedSales(table: SaleDocumentTable): Promise<Map<string, string>> {
  const db = await getDatabase()
  const rows = await db.select<{ id: string; server_id: number | null; picked: string | null }>(
    `SELECT id, server_id,
            CASE WHEN json_valid(payload) THEN json_extract(payload, '$.reference_no', '$.sale_reference_no') END AS picked
     FROM sales WHERE id IN (SELECT sale_id FROM ${table})`,
  )
  return new Map(
    rows.map((row) => {
      const [referenceNo, saleReferenceNo] = pickedFields(row.picked)
      return [row.id, saleReference(row.id, referenceNo, saleReferenceNo, row.server_id)]
    }),
  )
}

export interface ReturnRow extends SaleReturnRecord {
  credit_note_reference: string | null
  sale_reference: string
}

/** Every return, newest first, with its credit note's reference (null without one). */
export async function loadReturnRows(): Promise<ReturnRow[]> {
  const [returns, notes, sales] = await Promise.all([listSaleReturns(), listCreditNotes(), referencedSales('sale_returns')])
  const noteOf = new Map(notes.map((note) => [note.sale_return_id, note.reference_no]))
  return returns.map((r) => ({
    ...r,
    credit_note_reference: trimOrNull(noteOf.get(r.id)),
    sale_reference: sales.get(r.sale_id) ?? r.sale_id,
  }))
}

export interface DebitNoteRow extends DebitNoteRecord {
  sale_reference: string
  line_count: number
}

/** Every debit note, newest first, with its sale's reference and its number of lines. */
export async function loadDebitNoteRows(): Promise<DebitNoteRow[]> {
  const db = await getDatabase()
  const [notes, sales, counts] = await Promise.all([
    listDebitNotes(),
    referencedSales('debit_notes'),
    db.select<{ debit_note_id: string; lines: number }>(
      'SELECT debit_note_id, COUNT(*) AS lines FROM debit_note_items GROUP BY debit_note_id',
    ),
  ])
  const countOf = new Map(counts.map((row) => [row.debit_note_id, finiteOr(row.lines, 0)]))
  return notes.map((note) => ({
    ...note,
    sale_reference: sales.get(note.sale_id) ?? note.sale_id,
    line_count: countOf.get(note.id) ?? 0,
  }))
}
