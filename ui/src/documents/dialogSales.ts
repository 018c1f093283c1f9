// The sales list of the return and debit-note dialogs: the newest 100 sales whose id, customer
// name, customer phone or stored payload holds the search text, and the open shift that pays a
// cash refund or takes a cash collection.
import { getDatabase } from '../data/database'
import { asRecord, finiteOr, finiteOrNull, parseJsonRecord, trimOrNull, type JsonRecord } from '../data/values'

const LIST_LIMIT = 100

/** A sale as both dialogs list it. */
export interface DialogSale {
  id: string
  reference_no: string
  grand_total: number
  created_at: string
  customer_id: number | null
  customer_name: string | null
  customer_phone: string | null
  payload: JsonRecord
}

interface SaleListRow {
  id: string
  grand_total: number | null
  created_at: string
  payload: string | null
  customer_id: number | null
  customer_name: string | null
  customer_phone: string | null
}

/** The sale's reference: its payload's `reference_no`, else its id. */
export function saleReferenceOf(saleId: string, payload: JsonRecord): string {
  return trimOrNull(payload.reference_no) ?? saleId
}

function dialogSale(row: SaleListRow): DialogSale {
  const payload = parseJsonRecord(row.payload)
  const customer = asRecord(payload.customer) ?? {}
  return {
    id: row.id,
    reference_no: saleReferenceOf(row.id, payload),
    grand_total: finiteOr(row.grand_total, 0),
    created_at: row.created_at,
    customer_id: finiteOrNull(row.customer_id),
    customer_name: trimOrNull(row.customer_name) ?? trimOrNull(customer.name),
    customer_phone: trimOrNull(row.customer_phone) ?? trimOrNull(customer.phone) ?? trimOrNull(customer.phone_number),
    payload,
  }
}

/**
 * The newest 100 sales matching `search` (trimmed; empty matches all). The text only ever goes
 * into a bound LIKE pattern.
 */
export async function searchDialogSales(search: string): Promise<DialogSale[]> {
  const text = String(search ?? '').trim()
  const pattern = `%${text}%`
  const db = await getDatabase()
  const rows = await db.select<SaleListRow>(
    `SELECT s.id, s.grand_total, s.created_at, s.payload, s.customer_id,
            c.name AS customer_name, c.phone AS customer_phone
     FROM sales s LEFT JOIN customers c ON c.id = s.customer_id
     WHERE ? = '' OR s.id LIKE ? OR c.name LIKE ? OR c.phone LIKE ? OR s.payload LIKE ?
     ORDER BY s.created_at DESC LIMIT ${LIST_LIMIT}`,
    [text, pattern, pattern, pattern, pattern],
  )
  return rows.map(dialogSale)
}

/** The open shift opened last, whoever opened it; null when none is open. */
export async function findOpenShiftId(): Promise<string | null> {
  const db = await getDatabase()
  const rows = await db.select<{ id: string }>(
    "SELECT id FROM shifts WHERE status = 'open' ORDER BY opened_at DESC LIMIT 1",
  )
  return rows[0]?.id ?? null
}
