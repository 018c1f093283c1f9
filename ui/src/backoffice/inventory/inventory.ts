// The stock of every product in every warehouse, and the warehouses themselves: create, rename
// and delete. Nothing here moves stock; warehouse changes write no audit row.
import { getDatabase } from '../../data/database'
import { finiteOr, finiteOrNull, nowIso, parseJsonRecord } from '../../data/values'
import { FrameError } from '../../frame/messages'
import type { NamedRow } from '../products/products'

/** One product in one warehouse; a product without stock rows gives one row without a warehouse. */
export interface StockRow {
  product_id: number
  product_name: string | null
  code: string | null
  barcode: string | null
  price: number
  warehouse_id: number | null
  warehouse_name: string | null
  quantity: number | null
}

export async function listWarehouses(): Promise<NamedRow[]> {
  const db = await getDatabase()
  return db.select<NamedRow>('SELECT id, name FROM warehouses ORDER BY name')
}

/** Every product joined to its stock rows, by product name, then warehouse name. */
export async function listStockRows(): Promise<StockRow[]> {
  const db = await getDatabase()
  const rows = await db.select<StockRow>(
    `SELECT p.id AS product_id, p.name AS product_name, p.code, p.barcode, p.price,
            pw.warehouse_id, w.name AS warehouse_name, pw.quantity
     FROM products p
     LEFT JOIN product_warehouses pw ON pw.product_id = p.id
     LEFT JOIN warehouses w ON w.id = pw.warehouse_id
     ORDER BY p.name, w.name`,
  )
  return rows.map((r) => ({ ...r, price: finiteOr(r.price, 0), quantity: finiteOrNull(r.quantity) }))
}

const sameName = (a: string | null, b: string) => String(a ?? '').trim().toLowerCase() === b.toLowerCase()

/**
 * Creates a warehouse (`editingId` null) or renames one, and answers whether it was created.
 * Fails with a FrameError of inventory.* (warehouseNameRequired, warehouseNameTooShort,
 * duplicateWarehouse, warehouseNotFound) before writing.
 */
export async function saveWarehouse(editingId: number | null, entered: string): Promise<'created' | 'updated'> {
  const name = entered.trim()
  if (name === '') throw new FrameError('inventory.warehouseNameRequired')
  if ([...name].length < 2) throw new FrameError('inventory.warehouseNameTooShort')
  const others = (await listWarehouses()).filter((w) => w.id !== editingId)
  if (others.some((w) => sameName(w.name, name))) throw new FrameError('inventory.duplicateWarehouse')

  const db = await getDatabase()
  const at = nowIso()
  if (editingId !== null) {
    const rows = await db.select<{ payload: string | null }>('SELECT payload FROM warehouses WHERE id = ? LIMIT 1', [editingId])
    if (rows.length === 0) throw new FrameError('inventory.warehouseNotFound')
    const payload = { ...parseJsonRecord(rows[0].payload), id: editingId, name }
    await db.execute('UPDATE warehouses SET name = ?, payload = ?, updated_at = ? WHERE id = ?', [
      name, JSON.stringify(payload), at, editingId,
    ])
    return 'updated'
  }
  const result = await db.execute('INSERT INTO warehouses (name, payload, updated_at) VALUES (?, ?, ?)', [
    name, JSON.stringify({ name }), at,
  ])
  const id = finiteOr(result?.lastInsertId, 0)
  if (id !== 0) {
    await db.execute('UPDATE warehouses SET payload = ?, updated_at = ? WHERE id = ?', [JSON.stringify({ id, name }), at, id])
  }
  return 'created'
}

/** How many stock rows name the warehouse, whatever their quantity. */
export async function warehouseStockRows(warehouseId: number): Promise<number> {
  const db = await getDatabase()
  const rows = await db.select<{ n: number }>('SELECT COUNT(*) AS n FROM product_warehouses WHERE warehouse_id = ?', [warehouseId])
  return finiteOr(rows[0]?.n, 0)
}

/**
 * Deletes a warehouse without stock rows, never the last one (FrameError
 * inventory.cannotDeleteOnlyWarehouse, inventory.deleteLinkedStock with the count); a warehouse a purchase, return or shift still names is refused by the database.
 */
export async function deleteWarehouse(warehouseId: number): Promise<void> {
  if ((await listWarehouses()).length <= 1) throw new FrameError('inventory.cannotDeleteOnlyWarehouse')
  const linked = await warehouseStockRows(warehouseId)
  if (linked > 0) throw new FrameError('inventory.deleteLinkedStock', { p1: linked })
  const db = await getDatabase()
  await db.execute('DELETE FROM warehouses WHERE id = ?', [warehouseId])
}
