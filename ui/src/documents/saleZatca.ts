// The ZATCA state of sales: each stored sale is offered once to reporting right after it is
// created. Reporting never blocks or undoes a sale: one that cannot be reported stays stored,
// `pending` with the failure text, and its receipt prints without a ZATCA QR code.
import { getDatabase } from '../data/database'
import { nowIso, toJsonText, parseJsonRecord } from '../data/values'
import { getLocalSale } from '../pos/sales'
import { buildSaleInvoice } from './saleInvoice'
import { isZatcaAccepted, submitInvoiceToZatca } from './zatcaClient'
import { loadZatcaSettings } from './zatcaSettings'
import type { SqlValue } from '../data/sqlTypes'
import type { LocalSaleRow } from '../pos/saleTypes'
import type { ZatcaInvoiceResult } from './zatcaTypes'

export type ZatcaStatus = 'not_required' | 'pending' | 'submitting' | 'reported'

export const LOCAL_SALE_MISSING = 'الفاتورة المحلية غير موجودة'
export const LOCAL_REFERENCE_MISSING = 'رقم الفاتورة المحلية غير موجود'

/** What a reported sale keeps of the service's answer. */
export interface ZatcaReportedValues {
  qr?: string | null
  response?: unknown
  invoice_hash?: string | null
  invoice_counter_number?: number | string | null
}

async function updateSale(saleId: string, assignments: string, values: SqlValue[]): Promise<void> {
  const db = await getDatabase()
  await db.execute(`UPDATE sales SET ${assignments} WHERE id = ?`, [...values, saleId])
}

export async function markSaleZatcaNotRequired(saleId: string): Promise<void> {
  await updateSale(saleId, "zatca_status = 'not_required', updated_at = ?", [nowIso()])
}

export async function markSaleZatcaSubmitting(saleId: string): Promise<void> {
  await updateSale(saleId, "zatca_status = 'submitting', zatca_last_error = NULL, updated_at = ?", [nowIso()])
}

export async function markSaleZatcaReported(saleId: string, result: ZatcaReportedValues): Promise<void> {
  const at = nowIso()
  await updateSale(
    saleId,
    `zatca_status = 'reported', zatca_qr = ?, zatca_response = ?, zatca_invoice_hash = ?, zatca_icv = ?,
     zatca_submitted_at = ?, zatca_last_error = NULL, updated_at = ?`,
    [result.qr ?? null, toJsonText(result.response), result.invoice_hash ?? null,
      result.invoice_counter_number ?? null, at, at],
  )
}

export async function markSaleZatcaPending(saleId: string, errorText: string): Promise<void> {
  await updateSale(saleId, "zatca_status = 'pending', zatca_last_error = ?, updated_at = ?", [errorText, nowIso()])
}

function failureText(error: unknown): string {
  if (error instanceof Error && error.message) return error.message
  if (error && typeof error === 'object' && 'message' in error) {
    const message = (error as { message: unknown }).message
    if (typeof message === 'string' && message !== '') return message
  }
  const text = error === undefined || error === null ? '' : String(error)
  return text !== '' ? text : 'ZATCA submission failed'
}

function acceptedOrThrow(result: ZatcaInvoiceResult): void {
  if (isZatcaAccepted(result.zatca_response)) return
  const status = (result.zatca_response ?? '').trim().toUpperCase()
  throw new Error(`ZATCA status: ${status || 'UNKNOWN'}`)
}

async function report(saleId: string, reference: string, sale: LocalSaleRow): Promise<void> {
  const invoice = await buildSaleInvoice(sale, reference)
  console.log('ZATCA invoice computed:', {
    reference_no: reference,
    items: invoice.items,
    vat_amount: invoice.vat_amount,
    total_amount: invoice.total_amount,
  })
  const result = await submitInvoiceToZatca(invoice)
  acceptedOrThrow(result)
  await markSaleZatcaReported(saleId, {
    qr: result.qr_code,
    response: result.full_response ?? result,
    invoice_hash: result.invoice_hash,
    invoice_counter_number: result.invoice_counter_number,
  })
  console.log('ZATCA sale reported:', {
    sale_id: saleId,
    reference_no: reference,
    status: result.zatca_response,
    icv: result.invoice_counter_number,
  })
}

/**
 * Reports one stored sale. With reporting off it only marks the sale `not_required`. Throws
 * LOCAL_SALE_MISSING or LOCAL_REFERENCE_MISSING before any change; every later failure leaves
 * the sale `pending` with its text and resolves normally.
 */
export async function submitSaleToZatca(saleId: string): Promise<void> {
  const settings = await loadZatcaSettings()
  if (!settings.zatca_enabled) {
    await markSaleZatcaNotRequired(saleId)
    return
  }
  const sale = await getLocalSale(saleId)
  if (!sale) throw new Error(LOCAL_SALE_MISSING)
  const reference = String(parseJsonRecord(sale.payload).reference_no ?? '').trim()
  if (reference === '') throw new Error(LOCAL_REFERENCE_MISSING)

  try {
    await markSaleZatcaSubmitting(saleId)
    await report(saleId, reference, sale)
  } catch (error) {
    const text = failureText(error)
    console.error('ZATCA sale pending:', { sale_id: saleId, reference_no: reference, error: text })
    try {
      await markSaleZatcaPending(saleId, text)
    } catch (storeError) {
      console.error('ZATCA pending state could not be stored:', storeError)
    }
  }
}
