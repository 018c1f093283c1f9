// The products page's data: every product with its category, unit and stock per warehouse, the
// edit that sets a product's fields and its stock in every warehouse, and the delete a used
// product is refused. Edits and deletions write no audit row.
import { getDatabase } from '../../data/database'
import { sqlStatement, writeAllOrNothing, type BatchStatement } from '../../data/allOrNothing'
import { asRecord, finiteOr, finiteOrNull, nowIso, parseJsonRecord, type JsonRecord } from '../../data/values'
import { FrameError } from '../../frame/messages'

export interface NamedRow {
  id: number
  name: string | null
}

export interface UnitRow extends NamedRow {
  code: string | null
}

export interface ProductStock {
  warehouse_id: number
  /** Null when the warehouse has no name (or no longer exists): the page shows its number. */
  warehouse_name: string | null
  quantity: number
}

/** A product as the page lists it; names left null are shown with the page's own words. */
export interface ProductEntry {
  id: number
  name: string | null
  code: string
  barcode: string
  price: number
  category_id: number | null
  category_name: string | null
  type: string
  unit_id: number | null
  unit_name: string | null
  cost: number
  alert_quantity: number
  product_details: string
  is_active: number
  stocks: ProductStock[]
  total_stock: number
  payload: JsonRecord
}

export interface ProductsData {
  categories: NamedRow[]
  units: UnitRow[]
  warehouses: NamedRow[]
  products: ProductEntry[]
}

export interface ProductForm {
  name: string
  code: string
  barcode: string
  price: number | null
  cost: number | null
  category_id: number | null
  unit_id: number | null
  type: 'standard' | 'service'
  alert_quantity: number | null
  is_active: number
  product_details: string
  /** Entered quantity per warehouse id. */
  stock: Record<number, number | null>
}

interface ProductRow {
  id: number
  name: string | null
  code: string | null
  barcode: string | null
  price: number | null
  category_id: number | null
  category_name: string | null
  payload: string | null
  updated_at: string
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value))
const firstText = (...values: unknown[]): string => text(values.find((v) => text(v) !== ''))

function entryOf(row: ProductRow, units: UnitRow[], stocks: ProductStock[]): ProductEntry {
  const payload = parseJsonRecord(row.payload)
  const unitId = finiteOrNull(payload.unit_id)
  const unit = unitId === null ? undefined : units.find((u) => u.id === unitId)
  const unitName = unit?.name || text(payload.unit_name)
  return {
    id: row.id,
    name: firstText(row.name, payload.name) || null,
    code: firstText(row.code, payload.code),
    barcode: firstText(row.barcode, payload.barcode, row.code),
    price: finiteOr(row.price ?? payload.price, 0),
    category_id: finiteOrNull(row.category_id ?? payload.category_id),
    category_name: row.category_name || text(asRecord(payload.category)?.name) || null,
    type: text(payload.type) || 'standard',
    unit_id: unitId,
    unit_name: unitName || null,
    cost: finiteOr(payload.cost, 0),
    alert_quantity: finiteOr(payload.alert_quantity, 0),
    product_details: text(payload.product_details),
    is_active: finiteOr(payload.is_active, 1),
    stocks,
    total_stock: stocks.reduce((sum, s) => sum + s.quantity, 0),
    payload,
  }
}

/** Categories, units and warehouses (each by name), then every product with its stock rows. */
export async function loadProducts(): Promise<ProductsData> {
  const db = await getDatabase()
  const [categories, units, warehouses] = await Promise.all([
    db.select<NamedRow>('SELECT id, name FROM categories ORDER BY name ASC'),
    db.select<UnitRow>('SELECT id, name, code FROM units ORDER BY name ASC'),
    db.select<NamedRow>('SELECT id, name FROM warehouses ORDER BY name ASC'),
  ])
  const rows = await db.select<ProductRow>(
    `SELECT p.id, p.name, p.code, p.barcode, p.price, p.category_id, c.name AS category_name, p.payload, p.updated_at
     FROM products p LEFT JOIN categories c ON c.id = p.category_id
     ORDER BY p.name ASC, p.id ASC`,
  )
  const stockRows = await db.select<{ product_id: number; warehouse_id: number; warehouse_name: string | null; quantity: number }>(
    `SELECT pw.product_id, pw.warehouse_id, w.name AS warehouse_name, pw.quantity
     FROM product_warehouses pw LEFT JOIN warehouses w ON w.id = pw.warehouse_id
     ORDER BY pw.product_id ASC, pw.warehouse_id ASC`,
  )
  const stockOf = new Map<number, ProductStock[]>()
  for (const s of stockRows) {
    const list = stockOf.get(s.product_id) ?? []
    list.push({ warehouse_id: s.warehouse_id, warehouse_name: s.warehouse_name || null, quantity: finiteOr(s.quantity, 0) })
    stockOf.set(s.product_id, list)
  }
  const products = rows.map((row) => entryOf(row, units, stockOf.get(row.id) ?? []))
  console.log('Offline products loaded:', products.length)
  return { categories, units, warehouses, products }
}

export function isService(entry: Pick<ProductEntry, 'type'>): boolean {
  return entry.type === 'service'
}

/** The edit form of an entry, its stock prefilled in every warehouse (0 where it has none). */
export function productFormOf(entry: ProductEntry, warehouses: NamedRow[]): ProductForm {
  const stock: Record<number, number | null> = {}
  for (const w of warehouses) stock[w.id] = entry.stocks.find((s) => s.warehouse_id === w.id)?.quantity ?? 0
  return {
    name: entry.name ?? '',
    code: entry.code,
    barcode: entry.barcode,
    price: entry.price,
    cost: entry.cost,
    category_id: entry.category_id,
    unit_id: entry.unit_id,
    type: isService(entry) ? 'service' : 'standard',
    alert_quantity: entry.alert_quantity,
    is_active: entry.is_active === 1 ? 1 : 0,
    product_details: entry.product_details,
    stock,
  }
}

async function taken(column: 'code' | 'barcode', value: string, productId: number): Promise<boolean> {
  const db = await getDatabase()
  const rows = await db.select(
    `SELECT id FROM products WHERE lower(${column}) = lower(?) AND id <> ? LIMIT 1`,
    [value, productId],
  )
  return rows.length > 0
}

function stockWrite(productId: number, warehouseId: number, quantity: number, at: string): BatchStatement {
  return sqlStatement(
    `INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?)
     ON CONFLICT (product_id, warehouse_id) DO UPDATE SET quantity = excluded.quantity, updated_at = excluded.updated_at`,
    [productId, warehouseId, quantity, at, at],
  )
}

/**
 * Saves the edit: the product's fields and payload (every other payload key kept), and its stock:
 * a service loses every stock row, any other product gets the entered quantity (negative or empty
 * counts as 0) in every listed warehouse. Written all together. Fails with a FrameError of
 * products.* (nameRequired, codeRequired, invalidPrice, codeExists, barcodeExists) before writing.
 */
export async function saveProduct(entry: ProductEntry, form: ProductForm, warehouses: NamedRow[]): Promise<void> {
  const name = form.name.trim()
  const code = form.code.trim()
  const barcode = form.barcode.trim()
  const price = finiteOr(form.price, 0)
  if (name === '') throw new FrameError('products.nameRequired')
  if (code === '') throw new FrameError('products.codeRequired')
  if (price < 0) throw new FrameError('products.invalidPrice')
  if (await taken('code', code, entry.id)) throw new FrameError('products.codeExists')
  if (barcode !== '' && (await taken('barcode', barcode, entry.id))) throw new FrameError('products.barcodeExists')

  const payload: JsonRecord = {
    ...entry.payload,
    id: entry.id,
    name,
    code,
    barcode: barcode || code,
    price,
    cost: finiteOr(form.cost, 0),
    category_id: finiteOrNull(form.category_id),
    unit_id: finiteOrNull(form.unit_id),
    type: form.type || 'standard',
    alert_quantity: finiteOr(form.alert_quantity, 0),
    product_details: form.product_details.trim() || null,
    is_active: Number(form.is_active) === 1 ? 1 : 0,
  }
  const at = nowIso()
  const statements = [
    sqlStatement(
      'UPDATE products SET name = ?, code = ?, barcode = ?, price = ?, category_id = ?, payload = ?, updated_at = ? WHERE id = ?',
      [name, code, payload.barcode as string, price, payload.category_id as number | null, JSON.stringify(payload), at, entry.id],
    ),
  ]
  if (form.type === 'service') {
    statements.push(sqlStatement('DELETE FROM product_warehouses WHERE product_id = ?', [entry.id]))
  } else {
    for (const w of warehouses) statements.push(stockWrite(entry.id, w.id, Math.max(0, finiteOr(form.stock[w.id], 0)), at))
  }
  await writeAllOrNothing(statements)
}

/**
 * Deletes a product that no sale line and no purchase line names (FrameError products.deleteBlocked
 * otherwise), with its stock rows; a refusal of the database passes on with its own text.
 */
export async function deleteProduct(productId: number): Promise<void> {
  const db = await getDatabase()
  const [sold, bought] = await Promise.all([
    db.select<{ n: number }>('SELECT COUNT(*) AS n FROM sale_items WHERE product_id = ?', [productId]),
    db.select<{ n: number }>('SELECT COUNT(*) AS n FROM purchase_items WHERE product_id = ?', [productId]),
  ])
  if (finiteOr(sold[0]?.n, 0) > 0 || finiteOr(bought[0]?.n, 0) > 0) throw new FrameError('products.deleteBlocked')
  await writeAllOrNothing([
    sqlStatement('DELETE FROM product_warehouses WHERE product_id = ?', [productId]),
    sqlStatement('DELETE FROM products WHERE id = ?', [productId]),
  ])
}
