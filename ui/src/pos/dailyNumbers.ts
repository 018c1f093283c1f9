// Numbers that start again at 1 every local day (order numbers of sales, hold numbers of parked
// carts). The day comes from the page's clock in the local time zone, the same clock that stamps
// the rows, and is matched as a range of UTC timestamps so the created_at index serves it.
import { getDatabase } from '../data/database'
import type { BatchStatement } from '../data/sqlTypes'
import type { SqlCondition } from './saleTypes'

export interface LocalDayBounds {
  /** Local midnight that starts the day, as ISO-8601 UTC. */
  start: string
  /** Local midnight that starts the next day, as ISO-8601 UTC. */
  end: string
}

/** The local day around `now` as a half-open range of ISO-8601 UTC texts. */
export function localDayBounds(now: Date = new Date()): LocalDayBounds {
  const start = new Date(now.getFullYear(), now.getMonth(), now.getDate())
  const end = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1)
  return { start: start.toISOString(), end: end.toISOString() }
}

/** The integer part of a counted next number; 1 when it is missing, not finite or below 1. */
export function dailyNumberFrom(value: unknown): number {
  const n = Number(value ?? 0)
  if (!Number.isFinite(n) || n <= 0) return 1
  return Math.max(1, Math.trunc(n))
}

// Fixed statements, one per table: the highest number of today's rows, plus one.
const NEXT_NUMBER_SQL = {
  sales: `SELECT COALESCE(MAX(order_number), 0) + 1 AS next FROM sales
          WHERE created_at >= ? AND created_at < ?`,
  held_orders: `SELECT COALESCE(MAX(hold_number), 0) + 1 AS next FROM held_orders
                WHERE created_at >= ? AND created_at < ?`,
} as const

function nextNumberStatement(table: keyof typeof NEXT_NUMBER_SQL, day: LocalDayBounds = localDayBounds()): BatchStatement {
  const { start, end } = day
  return { query: NEXT_NUMBER_SQL[table], values: [start, end], rows: true }
}

async function nextNumberOfToday(table: keyof typeof NEXT_NUMBER_SQL): Promise<number> {
  const { query, values } = nextNumberStatement(table)
  const db = await getDatabase()
  return dailyNumberOf(await db.select(query, values))
}

/** The day's next number from the rows of its statement. */
export function dailyNumberOf(rows: Array<Record<string, unknown>>): number {
  return dailyNumberFrom(rows[0]?.next)
}

/** The read of the day's next order number, for a batch (see dailyNumberOf). */
export function nextDailyOrderNumberStatement(day?: LocalDayBounds): BatchStatement {
  return nextNumberStatement('sales', day)
}

/** A condition that holds while `next` is the local day's next order number, for a guarded statement. */
export function nextDailyOrderNumberIs(next: number, day: LocalDayBounds): SqlCondition {
  return { sql: `(${NEXT_NUMBER_SQL.sales}) = ?`, values: [day.start, day.end, next] }
}

/** The next order number of the local day (1 for the day's first sale). */
export function nextDailyOrderNumber(): Promise<number> {
  return nextNumberOfToday('sales')
}

/** The next hold number of the local day (1 for the day's first hold). */
export function nextHoldNumber(): Promise<number> {
  return nextNumberOfToday('held_orders')
}
