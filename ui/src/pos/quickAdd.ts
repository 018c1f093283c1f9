// What the sale screen adds to the catalogue without leaving the counter: a customer, a product
// with its opening stock, a category, a unit, and stock on top of what is stored. Each writes its
// table directly under the next free id of that table; refusals are FrameErrors of the catalogue.
import { getDatabase } from '../data/database'
import { finiteOr, nowIso, trimOrNull, type JsonRecord } from '../data/values'
import { FrameError } from '../frame/messages'
import type { CatalogueProduct } from './catalogue'
import type { CustomerPayload } from './saleTypes'

// Fixed statements: the table names never come from outside.
const NEXT_ID_SQL = {
  customers: 'SELECT COALESCE(MAX(id), 0) + 1 AS next FROM customers',
  products: 'SELECT COALESCE(MAX(id), 0) + 1 AS next FROM products',
  categories: 'SELECT COALESCE(MAX(id), 0) + 1 AS next FROM categories',
  units: 'SELECT COALESCE(MAX(id), 0) + 1 AS next FROM units',
} as const

async function nextId(table: keyof typeof NEXT_ID_SQL): Promise<number> {
  const db = await getDatabase()
  const rows = await db.select<{ next: number }>(NEXT_ID_SQL[table])
  return finiteOr(rows[0]?.next, 1)
}

export interface CustomerFields {
  name: string
  phone?: string | null
  email?: string | null
  tax_no?: string | null
  address?: string | null
}

/** Stores a customer under the next id and answers its record. No uniqueness check. */
export async function insertCustomer(fields: CustomerFields): Promise<CustomerPayload> {
  const id = await nextId('customers')
  const phone = trimOrNull(fields.phone)
  const customer: CustomerPayload = {
    id,
    name: fields.name.trim(),
    phone,
    phone_number: phone,
    email: trimOrNull(fields.email),
    tax_no: trimOrNull(fields.tax_no),
    address: trimOrNull(fields.address),
    is_active: 1,
  }
  const db = await getDatabase()
  await db.execute('INSERT INTO customers (id, name, phone, email, payload, updated_at) VALUES (?, ?, ?, ?, ?, ?)', [
    id, customer.name, customer.phone, customer.email, JSON.stringify(customer), nowIso(),
  ])
  return customer
}

/** The quick-add customer: a name is required. */
export async function quickAddCustomer(fields: CustomerFields): Promise<CustomerPayload> {
  if (fields.name.trim() === '') throw new FrameError('pos.msg065')
  return insertCustomer(fields)
}

/** The screen's units, by id, each under both names readers use. A failure leaves none. */
export async function listUnits(): Promise<JsonRecord[]> {
  const db = await getDatabase()
  const rows = await db.select<{ id: number; name: string | null; code: string | null; payload: string | null }>(
    'SELECT id, name, code, payload FROM units ORDER BY id',
  )
  return rows.map((row) => {
    let payload: JsonRecord = {}
    try {
      payload = row.payload ? (JSON.parse(row.payload) as JsonRecord) : {}
    } catch {
      // a unit stored without a readable record still has its columns
    }
    const name = payload.name ?? row.name
    const code = payload.code ?? row.code
    return { ...payload, id: Number(row.id), name, unit_name: payload.unit_name ?? name, code, unit_code: payload.unit_code ?? code }
  })
}

export async function quickAddCategory(name: string): Promise<JsonRecord> {
  const trimmed = name.trim()
  if (trimmed === '') throw new FrameError('productForm.categoryNameRequired')
  const db = await getDatabase()
  const same = await db.select('SELECT 1 FROM categories WHERE LOWER(TRIM(name)) = LOWER(?) LIMIT 1', [trimmed])
  if (same.length > 0) throw new FrameError('productForm.categoryExists')
  const id = await nextId('categories')
  const category = { id, name: trimmed, title: trimmed, is_active: 1 }
  await db.execute('INSERT INTO categories (id, name, payload, updated_at) VALUES (?, ?, ?, ?)', [
    id, trimmed, JSON.stringify(category), nowIso(),
  ])
  return category
}

export async function quickAddUnit(name: string, code: string): Promise<JsonRecord> {
  const unitName = name.trim()
  const unitCode = code.trim()
  if (unitName === '') throw new FrameError('productForm.unitNameRequired')
  if (unitCode === '') throw new FrameError('productForm.unitCodeRequired')
  const db = await getDatabase()
  const same = await db.select('SELECT 1 FROM units WHERE LOWER(TRIM(code)) = LOWER(?) LIMIT 1', [unitCode])
  if (same.length > 0) throw new FrameError('productForm.unitCodeExists')
  const id = await nextId('units')
  const unit = { id, name: unitName, unit_name: unitName, code: unitCode, unit_code: unitCode }
  await db.execute('INSERT INTO units (id, name, code, payload, updated_at) VALUES (?, ?, ?, ?, ?)', [
    id, unitName, unitCode, JSON.stringify(unit), nowIso(),
  ])
  return unit
}

export type QuickProductType = 'standard' | 'service'

export interface QuickProductForm {
  name: string
  type: QuickProductType
  code: string
  categoryId: number | null
  unitId: number | null
  warehouseId: number | null
  /** As typed: '' or null when the field was never filled. */
  price: number | string | null
  cost: number | string | null
  openingStock: number | string | null
  alertQuantity: number | string | null
  details: string
  /** A data URL, or null. */
  image: string | null
}

const typed = (value: number | string | null) => (value === null || value === '' ? null : Number(value))
const amountOr0 = (value: number | string | null) => finiteOr(typed(value), 0)

function productRefusal(form: QuickProductForm): FrameError | null {
  if (form.name.trim() === '') return new FrameError('pos.msg068')
  if (form.categoryId === null) return new FrameError('pos.msg069')
  if (form.unitId === null) return new FrameError('pos.msg070')
  if (form.type !== 'service' && form.warehouseId === null) return new FrameError('pos.msg071')
  const price = typed(form.price)
  if (price === null || !Number.isFinite(price) || price < 0) return new FrameError('pos.msg072')
  return null
}

/**
 * Stores the product (and, for a stocked product, its row in the chosen warehouse) and answers it
 * as the catalogue holds it. A product without a code gets "P" and its id.
 */
export async function quickAddProduct(form: QuickProductForm): Promise<CatalogueProduct> {
  const refusal = productRefusal(form)
  if (refusal) throw refusal
  const db = await getDatabase()
  let code = form.code.trim()
  if (code !== '') {
    const same = await db.select('SELECT 1 FROM products WHERE LOWER(TRIM(code)) = LOWER(?) LIMIT 1', [code])
    if (same.length > 0) throw new FrameError('pos.msg073')
  }
  const id = await nextId('products')
  if (code === '') code = `P${id}`
  const service = form.type === 'service'
  const stock = amountOr0(form.openingStock)
  const product = {
    id,
    name: form.name.trim(),
    code,
    barcode: code,
    type: form.type,
    category_id: Number(form.categoryId),
    unit_id: Number(form.unitId),
    warehouse_id: service ? null : Number(form.warehouseId),
    price: Number(typed(form.price)),
    cost: amountOr0(form.cost),
    stock,
    qty: stock,
    alert_quantity: amountOr0(form.alertQuantity),
    product_details: trimOrNull(form.details),
    image: form.image || null,
    is_active: 1,
  }
  const now = nowIso()
  await db.execute(
    'INSERT INTO products (id, name, code, barcode, price, category_id, payload, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
    [id, product.name, code, code, product.price, product.category_id, JSON.stringify(product), now],
  )
  if (service) return { ...product, warehouses: [] }
  const warehouseId = Number(form.warehouseId)
  await db.execute(
    `INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (?, ?, ?, ?, ?)
     ON CONFLICT(product_id, warehouse_id) DO UPDATE SET quantity = excluded.quantity, updated_at = excluded.updated_at`,
    [id, warehouseId, stock, now, now],
  )
  return { ...product, warehouses: [{ warehouse_id: warehouseId, qty: stock, quantity: stock, stock }] }
}

/** Adds `quantity` to the product's stored stock in the warehouse, creating the row when missing. */
export async function addStockFromSaleScreen(
  productId: number | null,
  warehouseId: number | null,
  quantity: number | string | null,
): Promise<void> {
  if (productId === null) throw new FrameError('pos.msg090')
  if (warehouseId === null) throw new FrameError('pos.msg071')
  const amount = typed(quantity)
  if (amount === null || !Number.isFinite(amount) || amount <= 0) throw new FrameError('pos.msg091')
  const db = await getDatabase()
  const now = nowIso()
  await db.execute(
    `INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (?, ?, ?, ?, ?)
     ON CONFLICT(product_id, warehouse_id) DO UPDATE SET quantity = quantity + excluded.quantity, updated_at = excluded.updated_at`,
    [productId, warehouseId, amount, now, now],
  )
}
