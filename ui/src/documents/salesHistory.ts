// The sales page's data: every sale with its payment figures and the returns, credit notes and
// debit notes made against it. Sales are read newest first in chunks, so the first rows show
// at once on a till with years of sales. The documents of the first rows come in one query
// that takes their ids as one JSON parameter, those of all the others in one query with no
// parameter at all: no number of sales reaches SQLite's limit on bound parameters.
import { getDatabase } from '../data/database'
import { asRecord, finiteOr, finiteOrNull, parseJsonRecord, trimOrNull, type JsonRecord } from '../data/values'
import { pickedFields, saleReference } from './documentLabels'

export type SaleDocumentKind = 'return' | 'credit_note' | 'debit_note'

/** A return, credit note or debit note as a badge of its sale. */
export interface SaleDocument {
  kind: SaleDocumentKind
  id: string
  reference: string
  amount: number
  created_at: string
}

/** Who bought: a name, else the customer's number, else a cash customer. */
export type SaleCustomer = { name: string } | { customerId: number } | { cash: true }

export interface SalesRow {
  id: string
  reference: string
  customer: SaleCustomer
  phone: string
  grand_total: number
  paid_amount: number
  remaining: number
  payment_mode: string | null
  created_at: string
  /** Returns, then credit notes, then debit notes, each newest first. */
  documents: SaleDocument[]
}

/** Where the next chunk starts: after this sale in the newest-first order. */
export interface SalesCursor {
  created_at: string
  id: string
}

export interface SalesChunk {
  rows: SalesRow[]
  /** Null once the last sale was read. */
  next: SalesCursor | null
}

interface SaleListRow {
  id: string
  server_id: number | null
  customer_id: number | null
  grand_total: number | null
  paid_amount: number | null
  payment_mode: string | null
  created_at: string
  /** JSON array of the payload fields the page reads, null when the payload is no JSON. */
  picked: string | null
}

interface DocumentRow {
  kind: number
  id: string
  reference_no: string | null
  sale_id: string
  amount: number | null
  created_at: string
}

const KINDS: readonly SaleDocumentKind[] = ['return', 'credit_note', 'debit_note']

// Only the fields the page shows leave SQLite, not whole payloads.
const PICKED = `CASE WHEN json_valid(payload) THEN json_extract(payload, '$.reference_no', '$.sale_reference_no',
  '$.customer', '$.customer_data', '$.customer_name', '$.customer_phone') END`

function saleCustomer(customer: JsonRecord | null, customerName: unknown, customerId: number | null): SaleCustomer {
  const name = trimOrNull(customer?.name) ?? trimOrNull(customer?.company_name) ?? trimOrNull(customerName)
  if (name !== null) return { name }
  if (customerId !== null && customerId !== 0) return { customerId }
  return { cash: true }
}

/** A sales row from its stored columns and the picked payload fields. */
export function salesRowOf(row: SaleListRow): SalesRow {
  const [referenceNo, saleReferenceNo, customerRecord, customerData, customerName, customerPhone] = pickedFields(row.picked)
  const customer = asRecord(customerRecord) ?? asRecord(customerData)
  const grandTotal = finiteOr(row.grand_total, 0)
  const paid = finiteOr(row.paid_amount, 0)
  return {
    id: row.id,
    reference: saleReference(row.id, referenceNo, saleReferenceNo, row.server_id),
    customer: saleCustomer(customer, customerName, finiteOrNull(row.customer_id)),
    phone: trimOrNull(customer?.phone_number) ?? trimOrNull(customer?.phone) ?? trimOrNull(customerPhone) ?? '',
    grand_total: grandTotal,
    paid_amount: paid,
    remaining: Math.max(0, grandTotal - paid),
    payment_mode: row.payment_mode,
    created_at: row.created_at,
    documents: [],
  }
}

/** A sale's documents by sale id, each list in badge order. */
export type SaleDocuments = Map<string, SaleDocument[]>

const DOCUMENT_QUERY = (where: string) => `
  SELECT 0 AS kind, id, reference_no, sale_id, total_amount AS amount, created_at FROM sale_returns ${where}
  UNION ALL
  SELECT 1, id, reference_no, sale_id, grand_total, created_at FROM credit_notes ${where}
  UNION ALL
  SELECT 2, id, reference_no, sale_id, grand_total, created_at FROM debit_notes ${where}
  ORDER BY kind ASC, created_at DESC`

function groupDocuments(rows: DocumentRow[]): SaleDocuments {
  const bySale: SaleDocuments = new Map()
  for (const doc of rows) {
    const list = bySale.get(doc.sale_id) ?? []
    list.push({
      kind: KINDS[Number(doc.kind)],
      id: doc.id,
      reference: trimOrNull(doc.reference_no) ?? doc.id,
      amount: finiteOr(doc.amount, 0),
      created_at: doc.created_at,
    })
    bySale.set(doc.sale_id, list)
  }
  return bySale
}

/** The documents of the given sales, their ids bound as one JSON parameter. */
export async function documentsOfSales(saleIds: readonly string[]): Promise<SaleDocuments> {
  if (saleIds.length === 0) return new Map()
  const db = await getDatabase()
  const ids = JSON.stringify(saleIds)
  return groupDocuments(
    await db.select<DocumentRow>(DOCUMENT_QUERY('WHERE sale_id IN (SELECT value FROM json_each(?))'), [ids, ids, ids]),
  )
}

/** The documents of every sale. */
export async function documentsOfAllSales(): Promise<SaleDocuments> {
  const db = await getDatabase()
  return groupDocuments(await db.select<DocumentRow>(DOCUMENT_QUERY('')))
}

/** Gives each row its documents from `documents`. */
export function attachDocuments(rows: readonly SalesRow[], documents: SaleDocuments): void {
  for (const row of rows) row.documents = documents.get(row.id) ?? []
}

/**
 * The next `size` sales after `after` (from the newest when null), newest first, without their
 * documents. Fails with the SQL error.
 */
export async function loadSalesChunk(after: SalesCursor | null, size: number): Promise<SalesChunk> {
  const db = await getDatabase()
  const rows = await db.select<SaleListRow>(
    `SELECT id, server_id, customer_id, grand_total, paid_amount, payment_mode, created_at, ${PICKED} AS picked
     FROM sales
     ${after ? 'WHERE created_at < ? OR (created_at = ? AND id < ?)' : ''}
     ORDER BY created_at DESC, id DESC LIMIT ?`,
    after ? [after.created_at, after.created_at, after.id, size] : [size],
  )
  const sales = rows.map(salesRowOf)
  const last = sales[sales.length - 1]
  return { rows: sales, next: sales.length === size && last ? { created_at: last.created_at, id: last.id } : null }
}

/** The first `size` sales with their documents, for the first rows the page shows. */
export async function loadFirstSales(size: number): Promise<SalesChunk> {
  const chunk = await loadSalesChunk(null, size)
  attachDocuments(chunk.rows, await documentsOfSales(chunk.rows.map((row) => row.id)))
  return chunk
}

/** A line of the details window. */
export interface SaleDetailLine {
  id: number
  /** The line's own name, else the product's number. */
  name: string | null
  product_id: number
  code: string
  quantity: number
  price: number
  tax: number
  total: number
}

interface SaleItemRow {
  id: number
  product_id: number
  quantity: number | null
  unit_price: number | null
  subtotal: number | null
  payload: string | null
}

const firstPresent = (...values: unknown[]): unknown => values.find((v) => v !== null && v !== undefined)

/** One line as the details window shows it, from the row and its stored payload. */
export function saleDetailLine(row: SaleItemRow): SaleDetailLine {
  const item = parseJsonRecord(row.payload)
  const product = asRecord(item.product)
  const quantity = finiteOr(firstPresent(row.quantity, item.qty), 0)
  const price = finiteOr(firstPresent(row.unit_price, item.net_unit_price, item.unit_price), 0)
  return {
    id: Number(row.id),
    name: trimOrNull(item.name) ?? trimOrNull(item.product_name) ?? trimOrNull(product?.name),
    product_id: Number(row.product_id),
    code: trimOrNull(item.code) ?? trimOrNull(item.product_code) ?? trimOrNull(product?.code) ?? '',
    quantity,
    price,
    tax: finiteOr(firstPresent(item.tax, item.tax_amount), 0),
    total: finiteOr(firstPresent(item.total, row.subtotal), quantity * price),
  }
}

/** The lines of one sale in ascending id order. */
export async function listSaleDetailLines(saleId: string): Promise<SaleDetailLine[]> {
  const db = await getDatabase()
  const rows = await db.select<SaleItemRow>(
    'SELECT id, product_id, quantity, unit_price, subtotal, payload FROM sale_items WHERE sale_id = ? ORDER BY id ASC',
    [saleId],
  )
  return rows.map(saleDetailLine)
}
