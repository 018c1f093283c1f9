// Kitchen orders made from stored sales, and the moves of their items. Only writer of
// kitchen_orders and kitchen_order_items; writes no audit rows. An order's status is derived
// from its items after every item move.
import { getDatabase } from '../data/database'
import {
  nowIso,
  trimOrNull,
  asRecord,
  finiteOr,
  finiteOrNull,
  isMissing,
  parseJsonRecord,
  type JsonRecord,
} from '../data/values'
import { sqlStatement, type BatchStatement } from '../data/allOrNothing'
import { orderTypeOf } from './types'
import { KITCHEN_ID_PREFIX, newPrefixedId } from './ids'
import { deriveOrderStatus, isFinishedStatus, stampsAfterMove } from './itemStatus'
import { stationOfCategorySql } from './stations'
import {
  activeKitchenStatuses,
  type KitchenOrder,
  type KitchenOrderFilter,
  type KitchenOrderItem,
  type KitchenOrderRequest,
  type KitchenStatus,
} from './types'

export const SALE_NOT_FOUND = 'الفاتورة غير موجودة'
export const KITCHEN_ITEM_NOT_FOUND = 'صنف طلب المطبخ غير موجود'
export const KITCHEN_ITEM_REREAD_FAILED = 'تعذر قراءة صنف طلب المطبخ بعد التحديث'
export const KITCHEN_ORDER_NOT_FOUND = 'طلب المطبخ غير موجود'

const DEFAULT_LIST_LIMIT = 100
const MAX_LIST_LIMIT = 500
const ACTIVE_LIST_LIMIT = 300

type OrderRow = Omit<KitchenOrder, 'items'>

const ORDER_COLUMNS = `o.id, o.sale_id, o.reference_no, o.order_type, o.status, o.customer_name,
  o.table_name, o.notes, o.created_at, o.updated_at, o.completed_at`

const ITEM_SELECT = `SELECT i.id, i.kitchen_order_id, i.sale_item_id, i.product_id, i.product_name,
  i.category_id, i.kitchen_station_id, s.name AS kitchen_station_name, i.quantity, i.notes,
  i.status, i.started_at, i.ready_at, i.served_at, i.created_at, i.updated_at
  FROM kitchen_order_items i LEFT JOIN kitchen_stations s ON s.id = i.kitchen_station_id`

// Items of one order share their creation time; the rowid keeps their insertion order.
const ITEM_ORDER = 'ORDER BY i.created_at ASC, i.rowid ASC'

function itemFromRow(row: KitchenOrderItem): KitchenOrderItem {
  return {
    ...row,
    sale_item_id: finiteOrNull(row.sale_item_id),
    product_id: Number(row.product_id),
    category_id: finiteOrNull(row.category_id),
    quantity: finiteOr(row.quantity, 0),
  }
}

/** The item with its station's current name, or null. */
export async function getKitchenOrderItem(itemId: string): Promise<KitchenOrderItem | null> {
  const db = await getDatabase()
  const rows = await db.select<KitchenOrderItem>(`${ITEM_SELECT} WHERE i.id = ? LIMIT 1`, [itemId])
  return rows.length > 0 ? itemFromRow(rows[0]) : null
}

function orderItemsStatement(orderId: string, stationId: string | null): BatchStatement {
  return {
    query: `${ITEM_SELECT} WHERE i.kitchen_order_id = ? AND (? IS NULL OR i.kitchen_station_id = ?)
     ${ITEM_ORDER}`,
    values: [orderId, stationId, stationId],
    rows: true,
  }
}

/** The order's items (only the station's when one is given), oldest first. */
export async function listKitchenOrderItems(
  orderId: string,
  stationId: string | null = null,
): Promise<KitchenOrderItem[]> {
  const { query, values } = orderItemsStatement(orderId, stationId)
  const db = await getDatabase()
  const rows = await db.select<KitchenOrderItem>(query, values)
  return rows.map(itemFromRow)
}

/** The order with all its items, or null. */
export async function getKitchenOrder(orderId: string): Promise<KitchenOrder | null> {
  const db = await getDatabase()
  const rows = await db.select<OrderRow>(
    `SELECT ${ORDER_COLUMNS} FROM kitchen_orders o WHERE o.id = ? LIMIT 1`,
    [orderId],
  )
  if (rows.length === 0) return null
  return { ...rows[0], items: await listKitchenOrderItems(orderId) }
}

function listLimit(value: unknown): number {
  const n = finiteOr(value, 0)
  if (n <= 0) return DEFAULT_LIST_LIMIT
  return Math.min(MAX_LIST_LIMIT, Math.max(1, Math.trunc(n)))
}

function statusList(status: KitchenOrderFilter['status']): string[] {
  if (isMissing(status)) return []
  return Array.isArray(status) ? status.map(String) : [String(status)]
}

/**
 * Orders by status rank (pending, preparing, ready, then the rest) and age, oldest first, with
 * their items. A station filter keeps the orders that have an item there and lists only those
 * items; a status filter keeps the orders in one of the statuses (an empty list keeps all).
 * The limit defaults to 100 and is capped at 500.
 */
export async function listKitchenOrders(filter: KitchenOrderFilter = {}): Promise<KitchenOrder[]> {
  const stationId = trimOrNull(filter.station_id)
  const statuses = statusList(filter.status)
  const db = await getDatabase()
  const orders = await db.select<OrderRow>(
    `SELECT ${ORDER_COLUMNS} FROM kitchen_orders o
     WHERE (? IS NULL OR EXISTS (SELECT 1 FROM kitchen_order_items x
                                 WHERE x.kitchen_order_id = o.id AND x.kitchen_station_id = ?))
       AND (? = 0 OR o.status IN (SELECT value FROM json_each(?)))
     ORDER BY CASE o.status WHEN 'pending' THEN 1 WHEN 'preparing' THEN 2 WHEN 'ready' THEN 3
              ELSE 4 END, o.created_at ASC, o.rowid ASC
     LIMIT ?`,
    [stationId, stationId, statuses.length, JSON.stringify(statuses), listLimit(filter.limit)],
  )
  if (orders.length === 0) return []
  // One read for the items of every listed order instead of one per order.
  const items = await db.select<KitchenOrderItem>(
    `${ITEM_SELECT}
     WHERE i.kitchen_order_id IN (SELECT value FROM json_each(?))
       AND (? IS NULL OR i.kitchen_station_id = ?)
     ${ITEM_ORDER}`,
    [JSON.stringify(orders.map((o) => o.id)), stationId, stationId],
  )
  const byOrder = new Map<string, KitchenOrderItem[]>(orders.map((o) => [o.id, []]))
  for (const row of items) byOrder.get(row.kitchen_order_id)?.push(itemFromRow(row))
  return orders.map((o) => ({ ...o, items: byOrder.get(o.id) ?? [] }))
}

/** Orders still being worked on (pending, preparing, ready), at most 300. */
export function listActiveKitchenOrders(stationId: string | null = null): Promise<KitchenOrder[]> {
  return listKitchenOrders({
    station_id: stationId,
    status: [...activeKitchenStatuses],
    limit: ACTIVE_LIST_LIMIT,
  })
}

/** Derives the order's status from its items and stores it; answers the status. */
export async function refreshKitchenOrderStatus(orderId: string): Promise<KitchenStatus> {
  const db = await getDatabase()
  const rows = await db.select<{ status: string }>(
    'SELECT status FROM kitchen_order_items WHERE kitchen_order_id = ?',
    [orderId],
  )
  const status = deriveOrderStatus(rows.map((r) => r.status))
  const now = nowIso()
  await db.execute(
    'UPDATE kitchen_orders SET status = ?, updated_at = ?, completed_at = ? WHERE id = ?',
    [status, now, isFinishedStatus(status) ? now : null, orderId],
  )
  return status
}

/**
 * Moves one item to `status` (from any status), sets its stamps, derives its order's status
 * again and answers the item as stored. Fails with KITCHEN_ITEM_NOT_FOUND, or
 * KITCHEN_ITEM_REREAD_FAILED when the item vanished meanwhile.
 */
export async function setKitchenItemStatus(
  itemId: string,
  status: KitchenStatus,
): Promise<KitchenOrderItem> {
  const item = await getKitchenOrderItem(itemId)
  if (!item) throw new Error(KITCHEN_ITEM_NOT_FOUND)
  const now = nowIso()
  const stamps = stampsAfterMove(item, status, now)
  const db = await getDatabase()
  await db.execute(
    `UPDATE kitchen_order_items
     SET status = ?, started_at = ?, ready_at = ?, served_at = ?, updated_at = ? WHERE id = ?`,
    [status, stamps.started_at, stamps.ready_at, stamps.served_at, now, itemId],
  )
  await refreshKitchenOrderStatus(item.kitchen_order_id)
  const stored = await getKitchenOrderItem(itemId)
  if (!stored) throw new Error(KITCHEN_ITEM_REREAD_FAILED)
  return stored
}

export const startKitchenItem = (itemId: string) => setKitchenItemStatus(itemId, 'preparing')
export const markKitchenItemReady = (itemId: string) => setKitchenItemStatus(itemId, 'ready')
export const markKitchenItemServed = (itemId: string) => setKitchenItemStatus(itemId, 'served')
export const cancelKitchenItem = (itemId: string) => setKitchenItemStatus(itemId, 'cancelled')
export const resetKitchenItem = (itemId: string) => setKitchenItemStatus(itemId, 'pending')

// Moves each chosen item (of one station when given) one after the other, so the order's status
// is derived after each, then answers the whole order. Fails with KITCHEN_ORDER_NOT_FOUND.
async function moveOrderItems(
  orderId: string,
  stationId: string | null,
  chosen: (status: KitchenStatus) => boolean,
  to: KitchenStatus,
): Promise<KitchenOrder> {
  for (const item of await listKitchenOrderItems(orderId, trimOrNull(stationId))) {
    if (chosen(item.status)) await setKitchenItemStatus(item.id, to)
  }
  const order = await getKitchenOrder(orderId)
  if (!order) throw new Error(KITCHEN_ORDER_NOT_FOUND)
  return order
}

/** Every pending item becomes preparing. */
export function startKitchenOrder(orderId: string, stationId: string | null = null) {
  return moveOrderItems(orderId, stationId, (s) => s === 'pending', 'preparing')
}

/** Every item neither cancelled nor served becomes ready. */
export function markKitchenOrderReady(orderId: string, stationId: string | null = null) {
  return moveOrderItems(orderId, stationId, (s) => s !== 'cancelled' && s !== 'served', 'ready')
}

/** Every item not cancelled becomes served. */
export function markKitchenOrderServed(orderId: string, stationId: string | null = null) {
  return moveOrderItems(orderId, stationId, (s) => s !== 'cancelled', 'served')
}

interface KitchenLine {
  sale_item_id: number
  product_id: number
  quantity: number | null
  payload: string | null
  product_name: string | null
  category_id: number | null
  kitchen_station_id: string | null
}

// The sale's lines whose category maps to an active station, in line order. Lines whose product
// no longer exists are left out.
// The sale's lines with the station of their category; those with none stay out of the kitchen.
function kitchenLinesStatement(saleId: string): BatchStatement {
  return {
    query: `SELECT si.id AS sale_item_id, si.product_id AS product_id, si.quantity AS quantity,
            si.payload AS payload, p.name AS product_name, p.category_id AS category_id,
            ${stationOfCategorySql('p.category_id')} AS kitchen_station_id
     FROM sale_items si JOIN products p ON p.id = si.product_id
     WHERE si.sale_id = ? ORDER BY si.id ASC`,
    values: [saleId],
    rows: true,
  }
}

function firstGiven(...values: unknown[]): unknown {
  return values.find((v) => !isMissing(v))
}

// The request's value when given, else the first given fallback of the sale's payload, trimmed.
function headerText(requested: unknown, ...fallbacks: unknown[]): string | null {
  return trimOrNull(firstGiven(requested, ...fallbacks))
}

function orderHeader(request: KitchenOrderRequest, sale: JsonRecord) {
  return {
    reference_no: headerText(request.reference_no, sale.reference_no, sale.referenceNo),
    customer_name: headerText(request.customer_name, sale.customer_name, asRecord(sale.customer)?.name),
    table_name: headerText(request.table_name, sale.table_name, asRecord(sale.table)?.name),
    notes: headerText(request.notes, sale.notes, sale.sale_note),
    order_type: orderTypeOf(firstGiven(request.order_type, sale.order_type)),
  }
}

interface SaleAndOrder {
  id: string
  payload: string | null
  order_id: string | null
}

/** The rows of kitchenSaleReadStatements, in their order. */
export type KitchenSaleRead = [Array<Record<string, unknown>>, Array<Record<string, unknown>>]

/**
 * What createKitchenOrderForSale reads first, for a batch: the sale with its kitchen order, if any
 * (an order never outlives its sale), and its lines. A sale's own batch may carry them, and hand
 * their rows to createKitchenOrderForSale.
 */
export function kitchenSaleReadStatements(saleId: string): BatchStatement[] {
  return [
    {
      query: `SELECT s.id, s.payload,
            (SELECT o.id FROM kitchen_orders o WHERE o.sale_id = s.id
             ORDER BY o.created_at ASC, o.rowid ASC LIMIT 1) AS order_id
     FROM sales s WHERE s.id = ? LIMIT 1`,
      values: [saleId],
      rows: true,
    },
    kitchenLinesStatement(saleId),
  ]
}

/**
 * Makes the kitchen order of a stored sale: one item per line whose category maps to an active
 * station. Answers the sale's existing order unchanged when it has one, and null (writing
 * nothing) when no line goes to the kitchen. Fails with SALE_NOT_FOUND; a failed insert is passed
 * on and leaves no order behind (the order and its items are written together). `read` holds the
 * rows of kitchenSaleReadStatements when the sale's own batch read them after writing the sale.
 */
export async function createKitchenOrderForSale(
  request: KitchenOrderRequest,
  read?: KitchenSaleRead,
): Promise<KitchenOrder | null> {
  const db = await getDatabase()
  const [sales, allLines] = (read ??
    ((await db.batchWithRows(kitchenSaleReadStatements(request.sale_id))) as unknown)) as [SaleAndOrder[], KitchenLine[]]
  if (sales.length > 0 && sales[0].order_id !== null) return getKitchenOrder(sales[0].order_id)
  if (sales.length === 0) throw new Error(SALE_NOT_FOUND)
  const lines = allLines.filter((l) => l.kitchen_station_id !== null)
  if (lines.length === 0) return null

  const header = orderHeader(request, parseJsonRecord(sales[0].payload))
  const now = nowIso()
  const order: OrderRow = {
    id: newPrefixedId(KITCHEN_ID_PREFIX.order),
    sale_id: request.sale_id,
    ...header,
    status: 'pending',
    created_at: now,
    updated_at: now,
    completed_at: null,
  }
  // The order, its items, and the items read back as stored, in one call.
  const results = await db.batchWithRows([
    sqlStatement(
      `INSERT INTO kitchen_orders (id, sale_id, reference_no, order_type, status, customer_name,
         table_name, notes, created_at, updated_at, completed_at)
       VALUES (?, ?, ?, ?, 'pending', ?, ?, ?, ?, ?, NULL)`,
      [order.id, order.sale_id, order.reference_no, order.order_type, order.customer_name,
        order.table_name, order.notes, now, now],
    ),
    ...lines.map((line) => kitchenItemInsert(order.id, line, now)),
    orderItemsStatement(order.id, null),
  ])
  const items = results[results.length - 1] as unknown as KitchenOrderItem[]
  return { ...order, items: items.map(itemFromRow) }
}

function kitchenItemInsert(orderId: string, line: KitchenLine, createdAt: string) {
  const payload = parseJsonRecord(line.payload)
  const productName =
    trimOrNull(firstGiven(line.product_name, payload.product_name, payload.name)) ??
    `منتج #${line.product_id}`
  const notes = trimOrNull(firstGiven(payload.notes, payload.note, payload.product_notes))
  return sqlStatement(
    `INSERT INTO kitchen_order_items (id, kitchen_order_id, sale_item_id, product_id, product_name,
       category_id, kitchen_station_id, quantity, notes, status, started_at, ready_at, served_at,
       created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'pending', NULL, NULL, NULL, ?, ?)`,
    [newPrefixedId(KITCHEN_ID_PREFIX.item), orderId, line.sale_item_id, line.product_id,
      productName, line.category_id, line.kitchen_station_id, finiteOr(line.quantity, 0), notes,
      createdAt, createdAt],
  )
}
