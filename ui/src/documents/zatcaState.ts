// The ZATCA columns that sales and credit notes share, and the steps both reports take: mark the
// document, apply the acceptance rule, keep what an accepted report returned, or record the failure.
import { getDatabase } from '../data/database'
import { nowIso, toJsonText } from '../data/values'
import { describeFailure } from '../frame/messages'
import { isZatcaAccepted } from './zatcaClient'
import type { BatchStatement, SqlValue } from '../data/sqlTypes'
import type { ZatcaInvoiceResult } from './zatcaTypes'

export type ZatcaStatus = 'not_required' | 'pending' | 'submitting' | 'reported'

/** The two tables that carry a ZATCA state; names are never taken from input. */
export type ZatcaDocumentTable = 'sales' | 'credit_notes'

/** What a reported document keeps of the service's answer. */
export interface ZatcaReportedValues {
  qr?: string | null
  response?: unknown
  invoice_hash?: string | null
  invoice_counter_number?: number | string | null
}

async function updateDocument(
  table: ZatcaDocumentTable,
  id: string,
  assignments: string,
  values: SqlValue[],
): Promise<void> {
  const db = await getDatabase()
  await db.execute(`UPDATE ${table} SET ${assignments} WHERE id = ?`, [...values, id])
}

const NOT_REQUIRED = "zatca_status = 'not_required', updated_at = ?"

export async function markZatcaNotRequired(table: ZatcaDocumentTable, id: string): Promise<void> {
  await updateDocument(table, id, NOT_REQUIRED, [nowIso()])
}

/** The not_required mark as a batch statement that applies only where `condition` holds. */
export function markZatcaNotRequiredWhere(table: ZatcaDocumentTable, id: string, condition: string): BatchStatement {
  return { query: `UPDATE ${table} SET ${NOT_REQUIRED} WHERE id = ? AND ${condition}`, values: [nowIso(), id] }
}

export async function markZatcaSubmitting(table: ZatcaDocumentTable, id: string): Promise<void> {
  await updateDocument(table, id, "zatca_status = 'submitting', zatca_last_error = NULL, updated_at = ?", [nowIso()])
}

export async function markZatcaReported(
  table: ZatcaDocumentTable,
  id: string,
  result: ZatcaReportedValues,
): Promise<void> {
  const at = nowIso()
  await updateDocument(
    table,
    id,
    `zatca_status = 'reported', zatca_qr = ?, zatca_response = ?, zatca_invoice_hash = ?, zatca_icv = ?,
     zatca_submitted_at = ?, zatca_last_error = NULL, updated_at = ?`,
    [result.qr ?? null, toJsonText(result.response), result.invoice_hash ?? null,
      result.invoice_counter_number ?? null, at, at],
  )
}

export async function markZatcaPending(table: ZatcaDocumentTable, id: string, errorText: string): Promise<void> {
  await updateDocument(table, id, "zatca_status = 'pending', zatca_last_error = ?, updated_at = ?", [errorText, nowIso()])
}

/** Fails with `<label>: <STATUS>` ("UNKNOWN" when empty) unless the result counts as reported. */
export function acceptedOrThrow(result: ZatcaInvoiceResult, label: string): void {
  if (isZatcaAccepted(result.zatca_response)) return
  const status = (result.zatca_response ?? '').trim().toUpperCase()
  throw new Error(`${label}: ${status || 'UNKNOWN'}`)
}

/** The values an accepted report keeps: the whole result stands in for a missing full answer. */
export function reportedValues(result: ZatcaInvoiceResult): ZatcaReportedValues {
  return {
    qr: result.qr_code,
    response: result.full_response ?? result,
    invoice_hash: result.invoice_hash,
    invoice_counter_number: result.invoice_counter_number,
  }
}

/**
 * Runs `report` after marking the document `submitting`; any failure of it, whatever its cause,
 * leaves the document `pending` with the failure's text (else `fallback`) and is not thrown.
 */
export async function reportOrMarkPending(
  table: ZatcaDocumentTable,
  id: string,
  fallback: string,
  report: () => Promise<void>,
  logPending: (text: string) => void,
): Promise<void> {
  try {
    await markZatcaSubmitting(table, id)
    await report()
  } catch (error) {
    const text = describeFailure(error) || fallback
    logPending(text)
    try {
      await markZatcaPending(table, id, text)
    } catch (storeError) {
      console.error('ZATCA pending state could not be stored:', storeError)
    }
  }
}
