// A confirmed sale from the sale screen: the record, the stored sale with the day's order number,
// then reporting, the receipt and the drawer. Once createLocalSale has stored the sale, nothing
// after it may report the sale as failed: a cashier told "unable to save" would confirm again and
// store it twice. So every later step is best-effort and only logged, and the answer is the stored sale.
import { getBusinessProfile, type BusinessProfile } from '../data/businessSettings'
import { nowIso, parseJsonRecord, trimOrNull } from '../data/values'
import { getAuthSession } from '../frame/auth/authSession'
import { FrameError } from '../frame/messages'
import { saleZatcaStatements, submitSaleToZatca } from '../documents'
import { printSaleThenOpenDrawer } from '../printing'
import { buildSalePayload, type SaleDraft } from './salePayload'
import { buildSaleReceipt, type SaleReceiptSource } from './saleReceiptRecord'
import { createLocalSaleInOneCall, createLocalSaleRecord, getLocalSale, type CreatedLocalSale, type SaleOptions } from './sales'
import type { SalePayload, SqlCondition } from './saleTypes'

/** What the receipt takes from the screen besides the sale itself. */
export type ReceiptContext = Pick<
  SaleReceiptSource,
  'warehouse' | 'customer' | 'lines' | 'lineName' | 'cashCustomerName' | 'cardResult'
> & {
  /** The business profile the screen loaded at start; read afresh when it has none. */
  profile?: BusinessProfile | null
  /**
   * The session the screen read at start. While it is still the latest session row, the sale is
   * stored in one call that checks so, in place of reading the session first.
   */
  session?: HeldSession | null
}

/** What a sale takes from the session. */
export interface HeldSession {
  tenant_id: string
  domain: string
}

// The latest session row names the same tenant and domain, as getAuthSession would read it.
function stillSignedIn(session: HeldSession): SqlCondition {
  return {
    sql: `EXISTS (SELECT 1 FROM (SELECT tenant_id, domain FROM auth_session ORDER BY id DESC LIMIT 1) s
                  WHERE s.tenant_id IS ? AND s.domain IS ?)`,
    values: [session.tenant_id, session.domain],
  }
}

export interface StoredScreenSale {
  saleId: string
  orderNumber: number
  /** INV-…, when the row could be read back. */
  reference: string | null
}

type StoredRow = SaleReceiptSource['stored']

// Each step after the sale is stored: its failure is logged and the sale goes on.
async function bestEffort<T>(label: string, step: () => Promise<T>): Promise<T | null> {
  try {
    return await step()
  } catch (error) {
    console.error(label, error)
    return null
  }
}

// Without reporting the row keeps what the sale wrote (its payload and no QR), so it is not read
// back; reporting may have added the QR, and a report that failed leaves it unknown: read then.
async function storedRow(sale: CreatedLocalSale, reportingOn: boolean | null): Promise<StoredRow> {
  if (reportingOn === false) return { payload: sale.payload, zatca_qr: null }
  return bestEffort('Stored sale read failed:', () => getLocalSale(sale.id))
}

async function printReceipt(
  sale: CreatedLocalSale,
  payload: SalePayload,
  stored: StoredRow,
  { profile: held, ...context }: ReceiptContext,
): Promise<void> {
  let receipt
  try {
    const profile = held ?? (await bestEffort('Business profile read failed:', getBusinessProfile))
    receipt = buildSaleReceipt({ ...context, saleId: sale.id, payload, orderNumber: sale.orderNumber, stored, profile, now: nowIso() })
  } catch (error) {
    console.error('Offline receipt printing failed:', error)
    return
  }
  await printSaleThenOpenDrawer(receipt, payload.payment_mode)
}

async function storeAfterSessionRead(payload: SalePayload, options: SaleOptions): Promise<CreatedLocalSale> {
  const session = await getAuthSession()
  if (!session) throw new FrameError('common.loginSessionMissing')
  return createLocalSaleRecord({ tenant_id: session.tenant_id, domain: session.domain, payload }, options)
}

/**
 * Stores the draft as a sale and answers it. Fails only before the sale is stored: with
 * `common.loginSessionMissing` without a session, or with createLocalSale's refusal; then nothing
 * is stored. Reporting, the read-back, the receipt and the drawer never fail it.
 */
export async function storeScreenSale(draft: SaleDraft, context: ReceiptContext): Promise<StoredScreenSale> {
  const payload = buildSalePayload(draft)
  // The day's order number is drawn in the sale's own read and written with its row; the key
  // is set here so it keeps its place in the stored record.
  payload.order_number = null
  // The reporting settings are read and the sale marked in the sale's own batch when it can.
  const options = { alongside: saleZatcaStatements }
  const held = context.session
  const sale =
    (held && (await createLocalSaleInOneCall({ ...held, payload }, options, [stillSignedIn(held)]))) ||
    (await storeAfterSessionRead(payload, options))
  payload.order_number = sale.orderNumber

  const reportingOn = await bestEffort('Offline ZATCA processing failed:', () => submitSaleToZatca(sale.id, sale.alongside))
  const stored = await storedRow(sale, reportingOn)
  await printReceipt(sale, payload, stored, context)
  const reference = trimOrNull(stored ? parseJsonRecord(stored.payload).reference_no : null)
  return { saleId: sale.id, orderNumber: sale.orderNumber, reference }
}
