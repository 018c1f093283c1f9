// A confirmed sale from the sale screen: the record, the day's order number, the stored sale, then
// reporting, the receipt and the drawer. Once createLocalSale has stored the sale, nothing after it
// may report the sale as failed: a cashier told "unable to save" would confirm again and store it
// twice. So every later step is best-effort and only logged, and the answer is the stored sale.
import { getDatabase } from '../data/database'
import { getBusinessProfile, type BusinessProfile } from '../data/businessSettings'
import { nowIso, parseJsonRecord, trimOrNull } from '../data/values'
import { getAuthSession } from '../frame/auth/authSession'
import { FrameError } from '../frame/messages'
import { submitSaleToZatca } from '../documents'
import { printSaleThenOpenDrawer } from '../printing'
import { nextDailyOrderNumber } from './dailyNumbers'
import { buildSalePayload, type SaleDraft } from './salePayload'
import { buildSaleReceipt, type SaleReceiptSource } from './saleReceiptRecord'
import { createLocalSale, getLocalSale } from './sales'
import type { LocalSaleRow, SalePayload } from './saleTypes'

/** What the receipt takes from the screen besides the sale itself. */
export type ReceiptContext = Pick<
  SaleReceiptSource,
  'warehouse' | 'customer' | 'lines' | 'lineName' | 'cashCustomerName' | 'cardResult'
>

export interface StoredScreenSale {
  saleId: string
  orderNumber: number
  /** INV-…, when the row could be read back. */
  reference: string | null
}

// Each step after the sale is stored: its failure is logged and the sale goes on.
async function bestEffort<T>(label: string, step: () => Promise<T>): Promise<T | null> {
  try {
    return await step()
  } catch (error) {
    console.error(label, error)
    return null
  }
}

async function writeOrderNumber(saleId: string, orderNumber: number): Promise<void> {
  const db = await getDatabase()
  await db.execute('UPDATE sales SET order_number = ?, updated_at = ? WHERE id = ?', [orderNumber, nowIso(), saleId])
}

async function printReceipt(
  saleId: string,
  payload: SalePayload,
  orderNumber: number,
  stored: LocalSaleRow | null,
  context: ReceiptContext,
): Promise<void> {
  let receipt
  try {
    const profile: BusinessProfile | null = await bestEffort('Business profile read failed:', getBusinessProfile)
    receipt = buildSaleReceipt({ ...context, saleId, payload, orderNumber, stored, profile, now: nowIso() })
  } catch (error) {
    console.error('Offline receipt printing failed:', error)
    return
  }
  await printSaleThenOpenDrawer(receipt, payload.payment_mode)
}

/**
 * Stores the draft as a sale and answers it. Fails only before the sale is stored: with
 * `common.loginSessionMissing` without a session, or with createLocalSale's refusal; then nothing
 * is stored. Reporting, the read-back, the receipt and the drawer never fail it.
 */
export async function storeScreenSale(draft: SaleDraft, context: ReceiptContext): Promise<StoredScreenSale> {
  const session = await getAuthSession()
  if (!session) throw new FrameError('common.loginSessionMissing')
  const payload = buildSalePayload(draft)
  const orderNumber = await nextDailyOrderNumber()
  payload.order_number = orderNumber
  const saleId = await createLocalSale({ tenant_id: session.tenant_id, domain: session.domain, payload })

  await bestEffort('Order number write failed:', () => writeOrderNumber(saleId, orderNumber))
  await bestEffort('Offline ZATCA processing failed:', () => submitSaleToZatca(saleId))
  const stored = await bestEffort('Stored sale read failed:', () => getLocalSale(saleId))
  await printReceipt(saleId, payload, orderNumber, stored, context)
  const reference = trimOrNull(stored ? parseJsonRecord(stored.payload).reference_no : null)
  return { saleId, orderNumber, reference }
}
