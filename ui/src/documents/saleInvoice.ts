// The invoice record of one stored sale, as the ZATCA call sends it: its lines with their VAT,
// the buyer from the sale's customer, and the totals.
import { getDatabase } from '../data/database'
import { nowIso, roundMoney, finiteOr, parseJsonRecord, type JsonRecord } from '../data/values'
import { INVOICE_WITHOUT_ITEMS } from './zatcaClient'
import type { ZatcaInvoice, ZatcaInvoiceItem } from './zatcaTypes'

export interface SaleInvoiceSource {
  id: string
  customer_id: number | null
  grand_total: number | null
  created_at: string | null
}

interface SaleLineRow {
  product_id: number
  quantity: number | null
  unit_price: number | null
  payload: string | null
  product_name: string | null
}

export type Buyer = Pick<
  ZatcaInvoice,
  'buyer_name' | 'buyer_address' | 'buyer_tax_number' | 'buyer_city' | 'buyer_state' | 'buyer_postal' | 'buyer_building_no'
>

/** The customer fields each buyer key is taken from, in order. */
export type BuyerFields = Record<keyof Buyer, readonly string[]>

// A sale's buyer key takes the first non-empty of its customer fields.
const SALE_BUYER_FIELDS: BuyerFields = {
  buyer_name: ['name'],
  buyer_address: ['address'],
  buyer_tax_number: ['tax_number', 'tax_no', 'vat_number'],
  buyer_city: ['city'],
  buyer_state: ['state'],
  buyer_postal: ['postal_code', 'postal'],
  buyer_building_no: ['building_number', 'building_no'],
}

function nonEmptyText(value: unknown): string | null {
  if (value === undefined || value === null) return null
  const text = String(value)
  return text.trim() === '' ? null : text
}

/** The VAT of one line: its stored tax when above 0, else worked out from its rate; 2 decimals. */
export function lineVat(quantity: number, price: number, item: JsonRecord): number {
  const tax = finiteOr(item.tax, 0)
  if (tax > 0) return roundMoney(tax)
  const discount = finiteOr(item.discount, 0)
  return roundMoney(((quantity * price - discount) * finiteOr(item.tax_rate, 0)) / 100)
}

function invoiceItem(row: SaleLineRow): ZatcaInvoiceItem {
  const item = parseJsonRecord(row.payload)
  const quantity = finiteOr(row.quantity, 0)
  const price = finiteOr(row.unit_price, 0)
  const name =
    nonEmptyText(row.product_name) ??
    nonEmptyText(item.name) ??
    nonEmptyText(item.product_name) ??
    `Product ${row.product_id}`
  return {
    product_id: Number(row.product_id),
    name,
    quantity,
    price,
    vat: lineVat(quantity, price, item),
    discount: finiteOr(item.discount, 0),
  }
}

async function saleItems(saleId: string): Promise<ZatcaInvoiceItem[]> {
  const db = await getDatabase()
  const rows = await db.select<SaleLineRow>(
    `SELECT si.product_id, si.quantity, si.unit_price, si.payload, p.name AS product_name
     FROM sale_items si LEFT JOIN products p ON p.id = si.product_id
     WHERE si.sale_id = ? ORDER BY si.id ASC`,
    [saleId],
  )
  if (rows.length === 0) throw new Error(INVOICE_WITHOUT_ITEMS)
  return rows.map(invoiceItem)
}

// The customer's payload with the row's own name, phone and e-mail over it; empty without one.
async function saleBuyer(customerId: number | null): Promise<JsonRecord> {
  if (customerId === null || customerId === undefined) return {}
  const db = await getDatabase()
  const rows = await db.select<{ name: string | null; phone: string | null; email: string | null; payload: string | null }>(
    'SELECT name, phone, email, payload FROM customers WHERE id = ? LIMIT 1',
    [customerId],
  )
  const row = rows[0]
  if (!row) return {}
  const payload = parseJsonRecord(row.payload)
  return {
    ...payload,
    name: nonEmptyText(row.name) ?? nonEmptyText(payload.name) ?? '',
    phone: nonEmptyText(row.phone) ?? nonEmptyText(payload.phone) ?? '',
    email: nonEmptyText(row.email) ?? nonEmptyText(payload.email) ?? '',
  }
}

/** Each buyer key takes the first of its fields that `accept` turns into a text, else "". */
export function buyerKeysFrom(
  buyer: JsonRecord,
  fields: BuyerFields,
  accept: (value: unknown) => string | null,
): Buyer {
  const out = {} as Buyer
  for (const [key, names] of Object.entries(fields) as [keyof Buyer, readonly string[]][]) {
    out[key] = names.map((field) => accept(buyer[field])).find((value) => value !== null) ?? ''
  }
  return out
}

export function buyerKeys(buyer: JsonRecord): Buyer {
  return buyerKeysFrom(buyer, SALE_BUYER_FIELDS, nonEmptyText)
}

/** The invoice record of a stored sale. Fails with INVOICE_WITHOUT_ITEMS or an SQL error. */
export async function buildSaleInvoice(sale: SaleInvoiceSource, referenceNo: string): Promise<ZatcaInvoice> {
  const items = await saleItems(sale.id)
  const buyer = buyerKeys(await saleBuyer(sale.customer_id))
  return {
    reference_no: referenceNo,
    timestamp: nonEmptyText(sale.created_at) ?? nowIso(),
    total_amount: finiteOr(sale.grand_total, 0),
    vat_amount: roundMoney(items.reduce((sum, item) => sum + item.vat, 0)),
    ...buyer,
    items,
  }
}
