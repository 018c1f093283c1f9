// Parked carts: the sale screen puts an unfinished order aside and restores it later. A held
// order takes no stock and no reference; it becomes a sale only once restored and paid.
import { getDatabase } from '../data/database'
import { newLocalId, nowIso, trimOrNull, finiteOr, isMissing, zeroPad } from '../data/values'
import { orderTypeOf } from '../kitchen'
import { nextHoldNumber } from './dailyNumbers'
import type { CartLine, OrderType } from './saleTypes'

export { nextHoldNumber } from './dailyNumbers'

export interface HeldOrderInput {
  order_type?: string | null
  table_name?: string | null
  guest_count?: number | null
  customer_id?: number | null
  customer_name?: string | null
  warehouse_id?: number | null
  cart: CartLine[]
  notes?: string | null
  created_by?: number | null
}

/** A held_orders row as stored. */
export interface HeldOrder {
  id: string
  hold_number: number
  order_type: OrderType
  table_name: string | null
  guest_count: number | null
  customer_id: number | null
  customer_name: string | null
  warehouse_id: number | null
  cart_payload: string
  notes: string | null
  created_by: number | null
  created_at: string
  updated_at: string
}

const HELD_COLUMNS = `id, hold_number, order_type, table_name, guest_count, customer_id,
  customer_name, warehouse_id, cart_payload, notes, created_by, created_at, updated_at`

/** How a hold number is shown: 7 → "#H-007". */
export function formatHoldNumber(holdNumber: number): string {
  return '#H-' + zeroPad(holdNumber, 3)
}

function orNull<T>(value: T | null | undefined): T | null {
  return isMissing(value) ? null : value
}

/** Stores the cart under the day's next hold number and answers the row as written. */
export async function holdOrder(input: HeldOrderInput): Promise<HeldOrder> {
  const now = nowIso()
  const orderType = orderTypeOf(input.order_type)
  const dineIn = orderType === 'dine_in'
  const order: HeldOrder = {
    id: newLocalId(),
    hold_number: await nextHoldNumber(),
    order_type: orderType,
    table_name: dineIn ? trimOrNull(input.table_name) : null,
    guest_count: dineIn ? Math.max(1, Math.trunc(finiteOr(input.guest_count, 1))) : null,
    customer_id: orNull(input.customer_id),
    customer_name: orNull(input.customer_name),
    warehouse_id: orNull(input.warehouse_id),
    cart_payload: JSON.stringify(input.cart ?? []),
    notes: orNull(input.notes),
    created_by: orNull(input.created_by),
    created_at: now,
    updated_at: now,
  }
  const db = await getDatabase()
  await db.execute(
    `INSERT INTO held_orders (${HELD_COLUMNS}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [order.id, order.hold_number, order.order_type, order.table_name, order.guest_count,
      order.customer_id, order.customer_name, order.warehouse_id, order.cart_payload, order.notes,
      order.created_by, order.created_at, order.updated_at],
  )
  return order
}

/** Every held order, newest first. */
export async function listHeldOrders(): Promise<HeldOrder[]> {
  const db = await getDatabase()
  return db.select<HeldOrder>(
    `SELECT ${HELD_COLUMNS} FROM held_orders ORDER BY created_at DESC, rowid DESC`,
  )
}

/** Removes the held order; an unknown id removes nothing. */
export async function deleteHeldOrder(id: string): Promise<void> {
  const db = await getDatabase()
  await db.execute('DELETE FROM held_orders WHERE id = ?', [id])
}

export async function countHeldOrders(): Promise<number> {
  const db = await getDatabase()
  const rows = await db.select<{ n: number }>('SELECT COUNT(*) AS n FROM held_orders')
  return finiteOr(rows[0]?.n, 0)
}

/**
 * The newest dine-in hold whose table matches ignoring surrounding blanks and the case of A-Z;
 * null for an empty name (without a query) or no match.
 */
export async function findHeldOrderByTable(tableName: string | null): Promise<HeldOrder | null> {
  const table = trimOrNull(tableName)
  if (table === null) return null
  const db = await getDatabase()
  const rows = await db.select<HeldOrder>(
    `SELECT ${HELD_COLUMNS} FROM held_orders
     WHERE order_type = 'dine_in' AND LOWER(TRIM(COALESCE(table_name, ''))) = LOWER(TRIM(?))
     ORDER BY created_at DESC, rowid DESC LIMIT 1`,
    [table],
  )
  return rows[0] ?? null
}
