// The rules of kitchen statuses, free of the database: an item's time stamps after a move, and an
// order's status derived from its items.
import type { KitchenStatus } from './types'

export interface ItemStamps {
  started_at: string | null
  ready_at: string | null
  served_at: string | null
}

/**
 * The stamps after moving an item to `status` at `now`. Any status may follow any other:
 * preparing stamps the start once; ready and served fill the earlier stamps that are still empty,
 * once; pending clears all three; cancelled keeps them.
 */
export function stampsAfterMove(stored: ItemStamps, status: KitchenStatus, now: string): ItemStamps {
  const fill = (value: string | null) => value || now
  switch (status) {
    case 'preparing':
      return { ...stored, started_at: fill(stored.started_at) }
    case 'ready':
      if (stored.ready_at) return { ...stored }
      return { ...stored, started_at: fill(stored.started_at), ready_at: now }
    case 'served':
      if (stored.served_at) return { ...stored }
      return {
        started_at: fill(stored.started_at),
        ready_at: fill(stored.ready_at),
        served_at: now,
      }
    case 'pending':
      return { started_at: null, ready_at: null, served_at: null }
    case 'cancelled':
      return { ...stored }
  }
}

/**
 * An order's status from its items' statuses: cancelled when it has none or all are cancelled;
 * otherwise over the items still wanted: all served → served; all ready or served → ready; any
 * begun → preparing; else pending.
 */
export function deriveOrderStatus(itemStatuses: readonly string[]): KitchenStatus {
  const wanted = itemStatuses.filter((s) => s !== 'cancelled')
  if (wanted.length === 0) return 'cancelled'
  if (wanted.every((s) => s === 'served')) return 'served'
  if (wanted.every((s) => s === 'ready' || s === 'served')) return 'ready'
  if (wanted.some((s) => s === 'preparing' || s === 'ready' || s === 'served')) return 'preparing'
  return 'pending'
}

/** Finished orders carry the time they finished; others carry none. */
export function isFinishedStatus(status: KitchenStatus): boolean {
  return status === 'served' || status === 'cancelled'
}
