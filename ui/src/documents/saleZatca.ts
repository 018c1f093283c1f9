// The ZATCA state of sales: each stored sale is offered once to reporting right after it is
// created. Reporting never blocks or undoes a sale: one that cannot be reported stays stored,
// `pending` with the failure text, and its receipt prints without a ZATCA QR code.
import { getDatabase } from '../data/database'
import type { BatchResult, BatchStatement } from '../data/sqlTypes'
import { parseJsonRecord } from '../data/values'
import { getLocalSale, type LocalSaleRow } from '../pos'
import { buildSaleInvoice } from './saleInvoice'
import { submitInvoiceToZatca } from './zatcaClient'
import { ZATCA_REPORTING_OFF, zatcaSettingsOf, zatcaSettingsStatement } from './zatcaSettings'
import type { ZatcaSettings } from './zatcaTypes'
import {
  acceptedOrThrow,
  markZatcaNotRequired,
  markZatcaNotRequiredWhere,
  markZatcaPending,
  markZatcaReported,
  markZatcaSubmitting,
  reportOrMarkPending,
  reportedValues,
  type ZatcaReportedValues,
} from './zatcaState'

export type { ZatcaStatus, ZatcaReportedValues } from './zatcaState'

export const LOCAL_SALE_MISSING = 'الفاتورة المحلية غير موجودة'
export const LOCAL_REFERENCE_MISSING = 'رقم الفاتورة المحلية غير موجود'

export const markSaleZatcaNotRequired = (saleId: string) => markZatcaNotRequired('sales', saleId)
export const markSaleZatcaSubmitting = (saleId: string) => markZatcaSubmitting('sales', saleId)
export const markSaleZatcaReported = (saleId: string, result: ZatcaReportedValues) =>
  markZatcaReported('sales', saleId, result)
export const markSaleZatcaPending = (saleId: string, errorText: string) =>
  markZatcaPending('sales', saleId, errorText)

async function report(saleId: string, reference: string, sale: LocalSaleRow): Promise<void> {
  const invoice = await buildSaleInvoice(sale, reference)
  console.log('ZATCA invoice computed:', {
    reference_no: reference,
    items: invoice.items,
    vat_amount: invoice.vat_amount,
    total_amount: invoice.total_amount,
  })
  const result = await submitInvoiceToZatca(invoice)
  acceptedOrThrow(result, 'ZATCA status')
  await markSaleZatcaReported(saleId, reportedValues(result))
  console.log('ZATCA sale reported:', {
    sale_id: saleId,
    reference_no: reference,
    status: result.zatca_response,
    icv: result.invoice_counter_number,
  })
}

/**
 * The settings read and the not_required mark together: the mark holds the same condition as the
 * settings' flag, so with reporting on the sale is left as it is for the report. The sale may run
 * them in its own batch and hand their answers to submitSaleToZatca.
 */
export function saleZatcaStatements(saleId: string): BatchStatement[] {
  return [zatcaSettingsStatement(), markZatcaNotRequiredWhere('sales', saleId, ZATCA_REPORTING_OFF)]
}

async function settingsMarkingSaleWhileOff(saleId: string, answered?: BatchResult[]): Promise<ZatcaSettings> {
  const [rows] = answered ?? (await (await getDatabase()).batchWithRows(saleZatcaStatements(saleId)))
  return zatcaSettingsOf(rows as Array<{ key: string; value: string | null }>)
}

/**
 * Reports one stored sale and answers whether reporting is on (the row may then hold its QR
 * text). With reporting off it only marks the sale `not_required`; `answered`, the answers of
 * saleZatcaStatements when they ran with the sale, stand for that read and mark. Throws
 * LOCAL_SALE_MISSING or LOCAL_REFERENCE_MISSING before any change; every later failure leaves
 * the sale `pending` with its text and resolves normally.
 */
export async function submitSaleToZatca(saleId: string, answered?: BatchResult[]): Promise<boolean> {
  const settings = await settingsMarkingSaleWhileOff(saleId, answered)
  if (!settings.zatca_enabled) return false
  const sale = await getLocalSale(saleId)
  if (!sale) throw new Error(LOCAL_SALE_MISSING)
  const reference = String(parseJsonRecord(sale.payload).reference_no ?? '').trim()
  if (reference === '') throw new Error(LOCAL_REFERENCE_MISSING)

  await reportOrMarkPending(
    'sales',
    saleId,
    'ZATCA submission failed',
    () => report(saleId, reference, sale),
    (error) => console.error('ZATCA sale pending:', { sale_id: saleId, reference_no: reference, error }),
  )
  return true
}
