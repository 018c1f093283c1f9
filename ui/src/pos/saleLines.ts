// The lines of a sale: read from the payload's parallel arrays, checked against the products and
// the warehouse stock, and turned into sale_items rows and stock decrements.
import { getDatabase } from '../data/database'
import {
  roundMoney,
  trimOrNull,
  asRecord,
  elementAt,
  finiteOr,
  isMissing,
  parseJsonRecord,
  type JsonRecord,
} from '../data/values'
import { sqlStatement, type BatchStatement } from '../data/allOrNothing'
import type { SaleItemPayload, SalePayload } from './saleTypes'

export const INVALID_PRODUCT_DATA = 'بيانات المنتج غير صحيحة'
export const productNotFound = (id: number) => `المنتج رقم ${id} غير موجود`
export const productNotInWarehouse = (name: string) => `المنتج ${name} غير موجود في المستودع`
export const quantityNotAvailable = (name: string) => `الكمية المطلوبة من ${name} غير متوفرة`

interface ProductStock {
  id: number
  name: string | null
  payload: string | null
  stock_quantity: number | null
  has_stock_row: number
}

/** One checked line of a sale. */
export interface SaleLine {
  productId: number
  quantity: number
  /** Services keep no stock: no check, no decrement. */
  isService: boolean
  /** The stored quantity before this sale (lines of one product counted in turn); null for services. */
  stockBefore: number | null
  productPayload: JsonRecord
  index: number
}

/** A product whose type reads "service" once trimmed and lower-cased keeps no stock. */
export function isServiceProduct(payload: JsonRecord): boolean {
  return String(payload.type ?? '').trim().toLowerCase() === 'service'
}

function lineQuantity(payload: SalePayload, index: number): number {
  const given = elementAt(payload.qty, index)
  return isMissing(given) ? 1 : Number(given)
}

function productLabel(product: ProductStock, payload: JsonRecord): string {
  return trimOrNull(product.name) ?? trimOrNull(payload.name) ?? String(product.id)
}

function lineProductIds(payload: SalePayload): number[] {
  const ids = Array.isArray(payload.product_id) ? payload.product_id : []
  return ids.map((id) => finiteOr(id, 0))
}

/** The read of the products and their stock in the warehouse for every line, for a batch. */
export function productStockStatement(payload: SalePayload, warehouseId: number): BatchStatement {
  const productIds = lineProductIds(payload).filter((id) => id !== 0)
  return {
    query: `SELECT p.id AS id, p.name AS name, p.payload AS payload, pw.quantity AS stock_quantity,
            pw.product_id IS NOT NULL AS has_stock_row
     FROM products p
     LEFT JOIN product_warehouses pw ON pw.product_id = p.id AND pw.warehouse_id = ?
     WHERE p.id IN (SELECT value FROM json_each(?))`,
    values: [warehouseId, JSON.stringify([...new Set(productIds)])],
    rows: true,
  }
}

/** checkSaleLinesAgainst over a read of its own. */
export async function checkSaleLines(payload: SalePayload, warehouseId: number): Promise<SaleLine[]> {
  const { query, values } = productStockStatement(payload, warehouseId)
  const db = await getDatabase()
  return checkSaleLinesAgainst(payload, await db.select(query, values))
}

/**
 * Checks every line in cart order against the rows of productStockStatement and answers them.
 * Each line is checked by itself against the stored quantity: two lines of one product are not
 * added up. Fails with INVALID_PRODUCT_DATA (no product id, or a quantity that is not a number
 * above 0), productNotFound, productNotInWarehouse or quantityNotAvailable.
 */
export function checkSaleLinesAgainst(payload: SalePayload, stockRows: Array<Record<string, unknown>>): SaleLine[] {
  const products = new Map((stockRows as unknown as ProductStock[]).map((r) => [Number(r.id), r]))
  const remaining = new Map<number, number>()
  return lineProductIds(payload).map((productId, index) => {
    const quantity = lineQuantity(payload, index)
    if (productId === 0 || !Number.isFinite(quantity) || quantity <= 0) {
      throw new Error(INVALID_PRODUCT_DATA)
    }
    const product = products.get(productId)
    if (!product) throw new Error(productNotFound(productId))
    const productPayload = parseJsonRecord(product.payload)
    const line: SaleLine = {
      productId,
      quantity,
      isService: isServiceProduct(productPayload),
      stockBefore: null,
      productPayload,
      index,
    }
    if (line.isService) return line
    const name = productLabel(product, productPayload)
    if (Number(product.has_stock_row) !== 1) throw new Error(productNotInWarehouse(name))
    const stored = Number(product.stock_quantity)
    if (stored < quantity) throw new Error(quantityNotAvailable(name))
    line.stockBefore = remaining.get(productId) ?? stored
    remaining.set(productId, line.stockBefore - quantity)
    return line
  })
}

function lineTaxRate(payload: SalePayload, line: SaleLine): number {
  const given = elementAt(payload.tax_rate, line.index)
  if (!isMissing(given)) return finiteOr(given, 0)
  const product = line.productPayload
  return finiteOr(product.tax_rate ?? asRecord(product.tax)?.rate, 0)
}

function projectItemOf(payload: SalePayload, index: number): string | null {
  const link = payload.project_item_id
  return trimOrNull(Array.isArray(link) ? link[index] : link)
}

/** The stored line record of a checked line. */
export function saleItemPayload(payload: SalePayload, line: SaleLine): SaleItemPayload {
  const i = line.index
  const unitPrice = finiteOr(elementAt(payload.net_unit_price, i), 0)
  const subtotal = finiteOr(elementAt(payload.subtotal, i), line.quantity * unitPrice)
  const discount = finiteOr(elementAt(payload.discount, i), 0)
  const taxRate = lineTaxRate(payload, line)
  const givenTax = elementAt(payload.tax, i)
  const tax = isMissing(givenTax)
    ? (Math.max(0, line.quantity * unitPrice - discount) * taxRate) / 100
    : finiteOr(givenTax, 0)
  return {
    product_id: line.productId,
    qty: line.quantity,
    net_unit_price: unitPrice,
    subtotal,
    discount,
    tax_rate: taxRate,
    tax: roundMoney(tax),
    sale_unit: (elementAt(payload.sale_unit, i) as string | null | undefined) ?? 'n/a',
    product_code: (elementAt(payload.product_code, i) as string | null | undefined) ?? '',
    product_batch_id: (elementAt(payload.product_batch_id, i) as number | null | undefined) ?? null,
    imei_number: (elementAt(payload.imei_number, i) as string | null | undefined) ?? '',
    notes: (elementAt(payload.item_notes, i) as string | null | undefined) ?? null,
  }
}

/** The sale_items insert of a line; ascending row ids keep the cart order. */
export function saleItemInsert(
  saleId: string,
  payload: SalePayload,
  line: SaleLine,
  createdAt: string,
): BatchStatement {
  const item = saleItemPayload(payload, line)
  return sqlStatement(
    `INSERT INTO sale_items
       (sale_id, product_id, project_item_id, quantity, unit_price, subtotal, payload, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    [saleId, line.productId, projectItemOf(payload, line.index), line.quantity,
      item.net_unit_price, item.subtotal, JSON.stringify(item), createdAt],
  )
}

/** Takes the sold quantity off the stored stock inside the UPDATE; none for services. */
export function stockDecrement(line: SaleLine, warehouseId: number, at: string): BatchStatement | null {
  if (line.isService) return null
  return sqlStatement(
    `UPDATE product_warehouses SET quantity = quantity - ?, updated_at = ?
     WHERE product_id = ? AND warehouse_id = ?`,
    [line.quantity, at, line.productId, warehouseId],
  )
}

/**
 * The lines of a sale that may be stored in one call, each assumed to be a stocked product with
 * enough stock (guardedStockDecrement checks that inside the batch); null when a line needs the
 * checks' own reads: an invalid product id or quantity, no VAT rate of its own (the product's
 * would be read), or a product on two lines.
 */
export function assumedStockedLines(payload: SalePayload): SaleLine[] | null {
  const ids = lineProductIds(payload)
  if (new Set(ids).size !== ids.length) return null
  const lines: SaleLine[] = []
  for (const [index, productId] of ids.entries()) {
    const quantity = lineQuantity(payload, index)
    if (productId === 0 || !Number.isFinite(quantity) || quantity <= 0) return null
    if (isMissing(elementAt(payload.tax_rate, index))) return null
    lines.push({ productId, quantity, isService: false, stockBefore: null, productPayload: {}, index })
  }
  return lines
}

/**
 * stockDecrement of an assumed line, changing its row only when the checks would have passed it
 * as a stocked product: the product exists, its record cannot read as a service (no "service" in
 * any case and no \u escape in its text), and its stock row holds a number of at least the
 * quantity. Run with mustChange, so a line the checks would treat otherwise fails the batch.
 */
export function guardedStockDecrement(line: SaleLine, warehouseId: number, at: string): BatchStatement {
  return {
    query: `UPDATE product_warehouses SET quantity = quantity - ?, updated_at = ?
     WHERE product_id = ? AND warehouse_id = ?
       AND typeof(quantity) IN ('integer', 'real') AND quantity >= ?
       AND EXISTS (SELECT 1 FROM products p WHERE p.id = ?
                   AND (p.payload IS NULL
                        OR (instr(lower(p.payload), 'service') = 0 AND instr(p.payload, '\\u') = 0)))`,
    values: [line.quantity, at, line.productId, warehouseId, line.quantity, line.productId],
    mustChange: true,
  }
}
