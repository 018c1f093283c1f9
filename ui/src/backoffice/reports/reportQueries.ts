// The reports page's reads. A period compares the date part of a stored timestamp or date, as
// SQLite's date() gives it (the UTC date of an ISO-8601 UTC timestamp), with its two days, both
// included. In front of that test each read narrows the rows by the stored text itself, a day
// wider on each side (a timestamp's own offset moves its date by less than a day), so an index
// on the plain column serves it. An index on date(column) would not do: SQLite refuses to index
// date() of a stored "now", and such a row would stop the file from opening.
import { getDatabase } from '../../data/database'
import { finiteOr } from '../../data/values'
import type { Period } from './reportPeriod'

export interface PeriodSummary {
  sales: number
  sales_total: number
  returns_total: number
  debit_total: number
  purchases_total: number
  expenses_total: number
  stock_qty: number
  customers: number
}

export interface DaySales {
  day: string
  count: number
  total: number
}

/** Sales of one payment method text (trimmed) in the period. */
export interface MethodSales {
  method: string
  count: number
  total: number
}

export interface ProductSales {
  /** Null when neither the product nor the line names it. */
  name: string | null
  quantity: number
  value: number
}

type Row = Record<string, unknown>

async function one(query: string, values: (string | number)[]): Promise<Row> {
  const db = await getDatabase()
  const rows = await db.select<Row>(query, values)
  return rows[0] ?? {}
}

// Its four values are those of inPeriod.
const IN_PERIOD = (column: string) =>
  `${column} >= date(?, '-1 day') AND ${column} < date(?, '+2 days') AND date(${column}) BETWEEN ? AND ?`
const inPeriod = (period: Period) => [period.from, period.to, period.from, period.to]

/** The period's totals (seven reads run together); stock and customers whatever the period. */
export async function periodSummary(period: Period): Promise<PeriodSummary> {
  const days = inPeriod(period)
  const [sales, returns, debits, purchases, expenses, stock, customers] = await Promise.all([
    one(`SELECT COUNT(*) AS n, COALESCE(SUM(grand_total), 0) AS total FROM sales WHERE ${IN_PERIOD('created_at')}`, days),
    one(`SELECT COALESCE(SUM(total_amount), 0) AS total FROM sale_returns WHERE ${IN_PERIOD('created_at')}`, days),
    one(`SELECT COALESCE(SUM(grand_total), 0) AS total FROM debit_notes WHERE ${IN_PERIOD('created_at')}`, days),
    one(
      `SELECT COALESCE(SUM(grand_total), 0) AS total FROM purchases
       WHERE ${IN_PERIOD("COALESCE(NULLIF(invoice_date, ''), created_at)")}`,
      days,
    ),
    one(`SELECT COALESCE(SUM(amount), 0) AS total FROM expenses WHERE ${IN_PERIOD('expense_date')}`, days),
    one('SELECT COALESCE(SUM(quantity), 0) AS total FROM product_warehouses', []),
    one('SELECT COUNT(*) AS n FROM customers', []),
  ])
  return {
    sales: finiteOr(sales.n, 0),
    sales_total: finiteOr(sales.total, 0),
    returns_total: finiteOr(returns.total, 0),
    debit_total: finiteOr(debits.total, 0),
    purchases_total: finiteOr(purchases.total, 0),
    expenses_total: finiteOr(expenses.total, 0),
    stock_qty: finiteOr(stock.total, 0),
    customers: finiteOr(customers.n, 0),
  }
}

/** Count and total of the sales of each day of the period that has any, in date order. */
export async function salesByDay(period: Period): Promise<DaySales[]> {
  const db = await getDatabase()
  const rows = await db.select<Row>(
    `SELECT date(created_at) AS day, COUNT(*) AS n, COALESCE(SUM(grand_total), 0) AS total
     FROM sales WHERE ${IN_PERIOD('created_at')} GROUP BY date(created_at) ORDER BY day`,
    inPeriod(period),
  )
  return rows.map((r) => ({ day: String(r.day), count: finiteOr(r.n, 0), total: finiteOr(r.total, 0) }))
}

// A payload value as trimmed text, null when missing or empty; nothing for a payload that is not JSON.
const payloadText = (path: string) =>
  `NULLIF(trim(CASE WHEN json_valid(payload) THEN json_extract(payload, '${path}') END), '')`

/**
 * The period's sales grouped by their payment method text: the first non-empty of the payload's
 * payment_provider and payment_method, the payment_mode column and the payload's payment_mode,
 * else "nearpay" when the payload holds a nearpay record, else "cash" (the page lower-cases it).
 */
export async function salesByMethod(period: Period): Promise<MethodSales[]> {
  const db = await getDatabase()
  const rows = await db.select<Row>(
    `SELECT COALESCE(
              ${payloadText('$.payment_provider')},
              ${payloadText('$.payment_method')},
              NULLIF(trim(payment_mode), ''),
              ${payloadText('$.payment_mode')},
              CASE WHEN json_valid(payload) AND json_type(payload, '$.nearpay') = 'object' THEN 'nearpay' END,
              'cash') AS method,
            COUNT(*) AS n, COALESCE(SUM(grand_total), 0) AS total
     FROM sales WHERE ${IN_PERIOD('created_at')}
     GROUP BY method`,
    inPeriod(period),
  )
  return rows.map((r) => ({ method: String(r.method ?? ''), count: finiteOr(r.n, 0), total: finiteOr(r.total, 0) }))
}

const linePayload = (path: string) => `CASE WHEN json_valid(si.payload) THEN json_extract(si.payload, '${path}') END`

/**
 * The period's sale lines grouped by product name (the product's current name, else the line's
 * own product_name, else its name), largest sales value first; the first `limit` groups.
 */
export async function topProducts(period: Period, limit = 8): Promise<ProductSales[]> {
  const db = await getDatabase()
  const rows = await db.select<Row>(
    `SELECT name, SUM(quantity) AS quantity, SUM(value) AS value FROM (
       SELECT COALESCE(NULLIF(p.name, ''), NULLIF(${linePayload('$.product_name')}, ''), NULLIF(${linePayload('$.name')}, '')) AS name,
              COALESCE(si.quantity, ${linePayload('$.quantity')}, 0) AS quantity,
              COALESCE(si.subtotal,
                       COALESCE(si.unit_price, ${linePayload('$.unit_price')}, 0) * COALESCE(si.quantity, ${linePayload('$.quantity')}, 0)) AS value
       FROM sales s
       JOIN sale_items si ON si.sale_id = s.id
       LEFT JOIN products p ON p.id = si.product_id
       WHERE ${IN_PERIOD('s.created_at')})
     GROUP BY name ORDER BY value DESC LIMIT ?`,
    [...inPeriod(period), limit],
  )
  return rows.map((r) => ({
    name: r.name === null || r.name === undefined ? null : String(r.name),
    quantity: finiteOr(r.quantity, 0),
    value: finiteOr(r.value, 0),
  }))
}

/** Stock rows holding 5 or less, whatever the products' own alerts. */
export async function lowStockCount(): Promise<number> {
  return finiteOr((await one('SELECT COUNT(*) AS n FROM product_warehouses WHERE quantity <= 5', [])).n, 0)
}
