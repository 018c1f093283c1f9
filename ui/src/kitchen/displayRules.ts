// What the kitchen display shows of an order and which moves it offers, free of Vue and of the
// database: elapsed time and its colour, labels, quantities, and the buttons by status.
import type { ShownMessage } from '../frame/messages'
import type { KitchenOrder, KitchenStatus } from './types'

/** Which orders the display asks for: the active ones, one status, or all. */
export type KitchenStatusFilter = 'active' | KitchenStatus | 'all'

export const statusFilters: readonly KitchenStatusFilter[] = [
  'active',
  'pending',
  'preparing',
  'ready',
  'served',
  'cancelled',
  'all',
]

export const statusFilterKeys: Record<KitchenStatusFilter, string> = {
  active: 'kitchen.activeOrders',
  pending: 'kitchen.pending',
  preparing: 'kitchen.preparing',
  ready: 'kitchen.ready',
  served: 'kitchen.served',
  cancelled: 'kitchen.cancelled',
  all: 'kitchen.allOrders',
}

export type ElapsedTone = 'good' | 'warning' | 'alarm'

const MINUTE_MS = 60_000
const WARNING_FROM_MINUTES = 10
const ALARM_FROM_MINUTES = 20

/** Whole minutes from `createdAt` to `nowMs`; never below 0, and 0 for an unreadable time. */
export function elapsedMinutes(createdAt: string | null | undefined, nowMs: number): number {
  const start = Date.parse(createdAt ?? '')
  if (!Number.isFinite(start)) return 0
  return Math.max(0, Math.floor((nowMs - start) / MINUTE_MS))
}

export function elapsedText(minutes: number): ShownMessage {
  if (minutes < 60) return { key: 'kitchen.minutes', values: { p1: minutes } }
  return { key: 'kitchen.hoursMinutes', values: { p1: Math.floor(minutes / 60), p2: minutes % 60 } }
}

export function elapsedTone(minutes: number): ElapsedTone {
  if (minutes >= ALARM_FROM_MINUTES) return 'alarm'
  if (minutes >= WARNING_FROM_MINUTES) return 'warning'
  return 'good'
}

/** The order's reference, else its id: whole up to 10 characters, else its last 8. */
export function orderLabel(order: Pick<KitchenOrder, 'id' | 'reference_no'>): string {
  const reference = (order.reference_no ?? '').trim()
  if (reference !== '') return reference
  return order.id.length <= 10 ? order.id : order.id.slice(-8)
}

/** A whole quantity without decimals, any other with two. */
export function quantityText(quantity: number): string {
  return Number.isInteger(quantity) ? String(quantity) : quantity.toFixed(2)
}

const fullStatusKeys: Record<KitchenStatus, string> = {
  pending: 'kitchen.pending',
  preparing: 'kitchen.preparing',
  ready: 'kitchen.ready',
  served: 'kitchen.served',
  cancelled: 'kitchen.cancelled',
}

const shortStatusKeys: Record<KitchenStatus, string> = {
  ...fullStatusKeys,
  preparing: 'kitchen.preparingShort',
  served: 'kitchen.servedShort',
}

const isKnownStatus = (status: string): status is KitchenStatus => Object.hasOwn(fullStatusKeys, status)

/** A status's label (the short one for item marks); a status outside the list by its stored value. */
export function statusLabel(status: string, form: 'full' | 'short' = 'full'): ShownMessage {
  if (!isKnownStatus(status)) return { text: status }
  return { key: (form === 'full' ? fullStatusKeys : shortStatusKeys)[status] }
}

export function orderTypeKey(orderType: string): string {
  if (orderType === 'dine_in') return 'kitchen.dineIn'
  if (orderType === 'delivery') return 'kitchen.delivery'
  return 'kitchen.takeaway'
}

export type ItemMove = 'start' | 'ready' | 'served' | 'cancel' | 'reset'
export type OrderMove = 'start' | 'ready' | 'served'

export interface MoveButton<M> {
  move: M
  labelKey: string
}

const itemButton = {
  start: { move: 'start', labelKey: 'kitchen.startPreparing' },
  ready: { move: 'ready', labelKey: 'kitchen.ready' },
  served: { move: 'served', labelKey: 'kitchen.served' },
  cancel: { move: 'cancel', labelKey: 'kitchen.cancelItem' },
  reset: { move: 'reset', labelKey: 'kitchen.resetItem' },
} as const satisfies Record<ItemMove, MoveButton<ItemMove>>

const itemButtonsByStatus: Record<KitchenStatus, readonly MoveButton<ItemMove>[]> = {
  pending: [itemButton.start, itemButton.ready, itemButton.cancel],
  preparing: [itemButton.ready, itemButton.cancel],
  ready: [itemButton.served, itemButton.cancel],
  served: [],
  cancelled: [itemButton.reset],
}

const orderButton = {
  start: { move: 'start', labelKey: 'kitchen.startOrder' },
  ready: { move: 'ready', labelKey: 'kitchen.orderReady' },
  served: { move: 'served', labelKey: 'kitchen.orderServed' },
} as const satisfies Record<OrderMove, MoveButton<OrderMove>>

const orderButtonsByStatus: Record<KitchenStatus, readonly MoveButton<OrderMove>[]> = {
  pending: [orderButton.start, orderButton.ready],
  preparing: [orderButton.ready],
  ready: [orderButton.served],
  served: [],
  cancelled: [],
}

export function itemButtons(status: string): readonly MoveButton<ItemMove>[] {
  return isKnownStatus(status) ? itemButtonsByStatus[status] : []
}

export function orderButtons(status: string): readonly MoveButton<OrderMove>[] {
  return isKnownStatus(status) ? orderButtonsByStatus[status] : []
}

export interface KitchenCounts {
  pending: number
  preparing: number
  ready: number
  total: number
}

export function countOrders(orders: readonly Pick<KitchenOrder, 'status'>[]): KitchenCounts {
  const counts: KitchenCounts = { pending: 0, preparing: 0, ready: 0, total: orders.length }
  for (const { status } of orders) {
    if (status === 'pending' || status === 'preparing' || status === 'ready') counts[status]++
  }
  return counts
}

// Each order's content as text, remembered per object, to tell an unchanged order from a new one.
const contentOf = new WeakMap<object, string>()
function content(order: KitchenOrder): string {
  let text = contentOf.get(order)
  if (text === undefined) {
    text = JSON.stringify(order)
    contentOf.set(order, text)
  }
  return text
}

/**
 * The freshly loaded orders, where each one that did not change is the object already shown (and
 * the shown list itself when nothing changed), so a refresh redraws only the cards that moved.
 */
export function keepUnchanged(shown: readonly KitchenOrder[], loaded: KitchenOrder[]): KitchenOrder[] {
  const before = new Map(shown.map((order) => [order.id, order]))
  let changed = shown.length !== loaded.length
  const merged = loaded.map((order, index) => {
    const previous = before.get(order.id)
    if (previous && content(previous) === content(order)) {
      if (shown[index] !== previous) changed = true
      return previous
    }
    changed = true
    return order
  })
  return changed ? merged : (shown as KitchenOrder[])
}
