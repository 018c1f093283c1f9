// Catalogue rows and sale payloads for the point-of-sale and kitchen tests, written straight into
// the test's real SQLite file.
import type Database from 'better-sqlite3'
import type { SalePayload } from '../../src/pos'

export const MAIN_WAREHOUSE = 1
const AT = '2026-01-01T00:00:00.000Z'

export function addCategory(db: Database.Database, id: number, name: string): void {
  db.prepare('INSERT INTO categories (id, name, payload, updated_at) VALUES (?, ?, ?, ?)').run(
    id,
    name,
    JSON.stringify({ id, name }),
    AT,
  )
}

export interface ProductFixture {
  id: number
  name: string
  category?: number | null
  type?: string
  /** Stock in the main warehouse; no stock row when null. */
  stock?: number | null
}

export function addProduct(db: Database.Database, p: ProductFixture): void {
  const payload = { id: p.id, name: p.name, type: p.type ?? 'standard', category_id: p.category ?? null }
  db.prepare(
    'INSERT INTO products (id, name, category_id, payload, updated_at) VALUES (?, ?, ?, ?, ?)',
  ).run(p.id, p.name, p.category ?? null, JSON.stringify(payload), AT)
  if (p.stock === null) return
  db.prepare(
    `INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?)`,
  ).run(p.id, MAIN_WAREHOUSE, p.stock ?? 10, AT, AT)
}

export function stockOf(db: Database.Database, productId: number): number | undefined {
  const row = db
    .prepare('SELECT quantity FROM product_warehouses WHERE product_id = ? AND warehouse_id = ?')
    .get(productId, MAIN_WAREHOUSE) as { quantity: number } | undefined
  return row?.quantity
}

export interface LineFixture {
  product: number
  qty?: number
  price?: number
  note?: string | null
}

/** A paid cash sale of the given lines, as the sale screen builds it (order number left out). */
export function salePayload(lines: LineFixture[], extra: Partial<SalePayload> = {}): SalePayload {
  const price = (l: LineFixture) => l.price ?? 10
  const qty = (l: LineFixture) => l.qty ?? 1
  const subtotal = lines.map((l) => price(l) * qty(l))
  const total = subtotal.reduce((a, b) => a + b, 0)
  return {
    product_id: lines.map((l) => l.product),
    qty: lines.map(qty),
    net_unit_price: lines.map(price),
    discount: lines.map(() => 0),
    tax_rate: lines.map(() => 15),
    tax: subtotal.map((s) => Math.round(s * 15) / 100),
    subtotal,
    sale_unit: lines.map(() => 'pcs'),
    product_code: lines.map(() => ''),
    product_batch_id: lines.map(() => null),
    imei_number: lines.map(() => ''),
    item_notes: lines.map((l) => l.note ?? null),
    warehouse_id: MAIN_WAREHOUSE,
    customer_id: null,
    order_type: 'takeaway',
    table_name: null,
    guest_count: null,
    total_qty: lines.reduce((a, l) => a + qty(l), 0),
    total_discount: 0,
    sale_discount_type: 'fixed',
    sale_discount_value: 0,
    total_price: total,
    grand_total: total * 1.15,
    paid_amount: total * 1.15,
    sale_status: 1,
    payment_status: 4,
    payment_mode: 'Cash',
    payment_note: '',
    gift_card_id: null,
    gift_card_code: null,
    ...extra,
  }
}

export const saleRequest = (payload: SalePayload) => ({ tenant_id: 't1', domain: 'shop.test', payload })
